// The reporting question: how the stored answer is read, where the
// switches start by time zone, when the question comes up, and the dialog
// with its held primary button, in English and Hebrew.

#include "tests/support/bridge_helpers.h"
#include "tests/support/fake_bridge.h"
#include "ui/core/base/storage_keys.h"
#include "ui/core/settings/settings.h"
#include "ui/core/window/main_window.h"
#include "ui/features/consent/consent_dialog.h"
#include "ui/features/consent/consent_record.h"
#include "ui/features/consent/consent_state.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-12-16T10:00:00.000Z"), Qt::ISODateWithMs);

TEST(ConsentRecord, OnlyAWellFormedRecordIsBelieved)
{
    const ConsentRecord defaults;
    const ConsentRecord accepted{true, false, QStringLiteral("2026-01-02T03:04:05.000Z"), 1};
    struct Case {
        const char *name;
        const char *stored;
        ConsentRecord expected;
        bool questionDue;
    };
    const Case cases[] = {
        {"nothing stored", "", defaults, true},
        {"not JSON", "{usage", defaults, true},
        {"an array", "[true,false,null,1]", defaults, true},
        {"a decision",
         R"({"usageAnalyticsOptedIn":true,"crashReportsOptedIn":false,"decidedAt":"2026-01-02T03:04:05.000Z","policyVersion":1})",
         accepted, false},
        {"never decided",
         R"({"usageAnalyticsOptedIn":false,"crashReportsOptedIn":false,"decidedAt":null,"policyVersion":0})", defaults,
         true},
        {"decided under older terms",
         R"({"usageAnalyticsOptedIn":true,"crashReportsOptedIn":true,"decidedAt":"2025-05-01T00:00:00Z","policyVersion":0})",
         {true, true, QStringLiteral("2025-05-01T00:00:00Z"), 0},
         true},
        {"decidedAt a number",
         R"({"usageAnalyticsOptedIn":true,"crashReportsOptedIn":true,"decidedAt":1735689600,"policyVersion":1})",
         defaults, true},
        {"decidedAt missing", R"({"usageAnalyticsOptedIn":true,"crashReportsOptedIn":true,"policyVersion":1})",
         defaults, true},
        {"a flag as text",
         R"({"usageAnalyticsOptedIn":"true","crashReportsOptedIn":false,"decidedAt":"2026-01-02","policyVersion":1})",
         defaults, true},
        {"version as text",
         R"({"usageAnalyticsOptedIn":true,"crashReportsOptedIn":false,"decidedAt":"2026-01-02","policyVersion":"1"})",
         defaults, true},
        {"later terms than today's",
         R"({"usageAnalyticsOptedIn":false,"crashReportsOptedIn":true,"decidedAt":"2027-01-01","policyVersion":2})",
         {false, true, QStringLiteral("2027-01-01"), 2},
         false},
    };
    for (const Case &c : cases) {
        MemoryStorage local;
        if (*c.stored)
            local.setItem(keys::kConsent, QString::fromUtf8(c.stored));
        const ConsentRecord read = readConsentRecord(local);
        EXPECT_EQ(read, c.expected) << c.name;
        EXPECT_EQ(consentQuestionDue(read), c.questionDue) << c.name;
    }

    // What is written reads back as written.
    MemoryStorage local;
    const ConsentRecord decided = decidedConsent(false, true, kNow);
    writeConsentRecord(local, decided);
    EXPECT_EQ(readConsentRecord(local), decided);
    EXPECT_EQ(decided.decidedAt, QStringLiteral("2026-12-16T10:00:00.000Z"));
    EXPECT_EQ(decided.policyVersion, kConsentPolicyVersion);
}

TEST(ConsentRecord, TheTimeZoneTellsTheRegion)
{
    const std::pair<const char *, ConsentRegion> cases[] = {
        {"", ConsentRegion::Unknown},
        {"  ", ConsentRegion::Unknown},
        {"Europe/Berlin", ConsentRegion::Eu},
        {"Europe/Dublin", ConsentRegion::Eu},
        {"Atlantic/Canary", ConsentRegion::Eu},
        {"Atlantic/Reykjavik", ConsentRegion::Eu},
        {"Europe/Istanbul", ConsentRegion::NonEu},
        {"Europe/Moscow", ConsentRegion::NonEu},
        {"Europe/Kyiv", ConsentRegion::NonEu},
        {"Europe/Kiev", ConsentRegion::NonEu},
        {"Atlantic/Bermuda", ConsentRegion::NonEu},
        {"America/New_York", ConsentRegion::NonEu},
        {"Asia/Jerusalem", ConsentRegion::NonEu},
        {"UTC", ConsentRegion::NonEu},
    };
    for (const auto &[zone, region] : cases)
        EXPECT_EQ(consentRegionForTimeZone(QString::fromLatin1(zone)), region) << zone;
    for (const ConsentRegion region : {ConsentRegion::Eu, ConsentRegion::NonEu, ConsentRegion::Unknown}) {
        const ConsentChoices choices = defaultConsentChoices(region);
        EXPECT_FALSE(choices.usageAnalytics || choices.crashReports) << "every region starts with both off";
    }
}

TEST(ConsentState, TheQuestionComesUntilItIsAnsweredAndWhenAskedFor)
{
    MemoryStorage local;
    {
        // A first start: asked. Closing it holds for this run only.
        ConsentState state(local, [] { return kNow; });
        EXPECT_TRUE(state.questionWanted());
        EXPECT_FALSE(state.decided());
        QSignalSpy wanted(&state, &ConsentState::questionWantedChanged);
        state.dismiss();
        EXPECT_FALSE(state.questionWanted());
        ASSERT_EQ(wanted.size(), 1);
        EXPECT_FALSE(wanted.at(0).at(0).toBool());
        EXPECT_FALSE(local.getItem(keys::kConsent).has_value()) << "closing records nothing";
    }
    {
        // The next start asks again; declining everything is an answer.
        ConsentState state(local, [] { return kNow; });
        EXPECT_TRUE(state.questionWanted());
        QSignalSpy records(&state, &ConsentState::recordChanged);
        state.decide(false, false);
        EXPECT_FALSE(state.questionWanted());
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records.at(0).at(0).value<ConsentRecord>(), decidedConsent(false, false, kNow));
    }
    {
        // Answered: not asked at start, but "Privacy preferences" asks.
        ConsentState state(local, [] { return kNow; });
        EXPECT_FALSE(state.questionWanted());
        EXPECT_TRUE(state.decided());
        state.askAgain();
        EXPECT_TRUE(state.questionWanted());
        state.decide(true, true);
        EXPECT_EQ(readConsentRecord(local), decidedConsent(true, true, kNow));

        // A wipe takes the answer away: the question comes back, even after
        // an earlier close in this run, and nothing is allowed meanwhile.
        state.askAgain();
        state.dismiss();
        local.removeItem(keys::kConsent);
        QSignalSpy records(&state, &ConsentState::recordChanged);
        state.reload();
        EXPECT_TRUE(state.questionWanted());
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records.at(0).at(0).value<ConsentRecord>(), ConsentRecord{});
    }
}

struct DialogCase {
    const char *locale;
    QString counting, ready, accept;
};

TEST(ConsentDialog, ThePrimaryButtonCountsDownThenTakesTheKeyboard)
{
    const DialogCase cases[] = {
        {"en", QStringLiteral("Please read above (%1)…"), QStringLiteral("Continue without sharing"),
         QStringLiteral("Accept selected")},
        {"he", QStringLiteral("קראו קודם את הטקסט למעלה (%1)…\u200f"), QStringLiteral("המשך בלי שיתוף"),
         QStringLiteral("אישור הבחירות")},
        {"ru", QStringLiteral("Прочитайте текст выше (%1)…"), QStringLiteral("Продолжить без отправки данных"),
         QStringLiteral("Принять выбранное")},
    };
    const QDir shots(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    for (const DialogCase &c : cases) {
        const QString locale = QString::fromLatin1(c.locale);
        const i18n::Translator texts(locale);
        QWidget window;
        window.resize(380, 560);
        window.show();
        ConsentDialog dialog(texts, {}, &window, 40);
        QPushButton *primary = dialog.primaryButton();
        QStringList seen;
        QObject::connect(&dialog, &ConsentDialog::countdownTicked, [&] { seen.append(primary->text()); });
        EXPECT_EQ(primary->text(), c.counting.arg(3));
        EXPECT_FALSE(primary->isEnabled());
        EXPECT_LE(dialog.minimumSizeHint().width(), dialog.width()) << c.locale << ": wider than the window";
        dialog.open();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_TRUE(dialog.grab().save(shots.filePath(QStringLiteral("consent-counting-%1.png").arg(locale))));
        ASSERT_TRUE(orvik::test::spin_until([&] { return dialog.secondsLeft() == 0; }));
        EXPECT_EQ(seen, (QStringList{c.counting.arg(2), c.counting.arg(1), c.ready})) << c.locale;
        EXPECT_TRUE(primary->isEnabled());
        EXPECT_TRUE(primary->hasFocus() || QApplication::focusWidget() == primary) << c.locale;
        EXPECT_EQ(primary->accessibleName(), c.ready);

        EXPECT_LE(dialog.minimumSizeHint().width(), dialog.width()) << c.locale << ": wider than the window";
        dialog.crashReportsSwitch()->click();
        EXPECT_EQ(primary->text(), c.accept);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (const QLabel *label : dialog.findChildren<QLabel *>()) {
            if (label->wordWrap())
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << c.locale << ": cut off: " << qPrintable(label->text());
        }
        EXPECT_TRUE(dialog.grab().save(shots.filePath(QStringLiteral("consent-ready-%1.png").arg(locale))));
        dialog.crashReportsSwitch()->click();
        EXPECT_EQ(primary->text(), c.ready);
    }
}

TEST(ConsentDialog, EachWayOutSaysWhatWasChosen)
{
    const i18n::Translator texts(QStringLiteral("en"));
    struct Way {
        const char *name;
        std::function<void(ConsentDialog &)> act;
        bool decided, analytics, crashes;
    };
    const auto press = [](const char *objectName) {
        return [objectName](ConsentDialog &d) { d.findChild<QPushButton *>(QString::fromLatin1(objectName))->click(); };
    };
    const Way ways[] = {
        {"accept with analytics on",
         [](ConsentDialog &d) {
             d.analyticsSwitch()->click();
             d.primaryButton()->click();
         },
         true, true, false},
        {"continue with both off", [](ConsentDialog &d) { d.primaryButton()->click(); }, true, false, false},
        {"decline all after switching both on",
         [&](ConsentDialog &d) {
             d.analyticsSwitch()->click();
             d.crashReportsSwitch()->click();
             press("consentDeclineAll")(d);
         },
         true, false, false},
        {"the close button", press("closeConsent"), false, false, false},
        {"Escape", [](ConsentDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); }, false, false, false},
        {"the window closed", [](ConsentDialog &d) { d.close(); }, false, false, false},
    };
    for (const Way &way : ways) {
        QWidget window;
        window.show();
        ConsentDialog dialog(texts, {}, &window, 1);
        QSignalSpy decided(&dialog, &ConsentDialog::decided);
        QSignalSpy dismissed(&dialog, &ConsentDialog::dismissed);
        dialog.open();
        ASSERT_TRUE(orvik::test::spin_until([&] { return dialog.primaryButton()->isEnabled(); }));
        way.act(dialog);
        EXPECT_FALSE(dialog.isVisible()) << way.name;
        EXPECT_EQ(decided.size(), way.decided ? 1 : 0) << way.name;
        EXPECT_EQ(dismissed.size(), way.decided ? 0 : 1) << way.name;
        if (way.decided && decided.size() == 1) {
            EXPECT_EQ(decided.at(0).at(0).toBool(), way.analytics) << way.name;
            EXPECT_EQ(decided.at(0).at(1).toBool(), way.crashes) << way.name;
        }
    }
}

TEST(ConsentDialog, AFirstStartAsksOverTheWindowAndAnAnswerIsKept)
{
    orvik::test::FakeBridge bridge;
    MemoryStorage local, session;
    saveSettings(local, defaultSettings());
    {
        MainWindowView view(&bridge, local, session);
        view.resize(380, 560);
        view.show();
        ASSERT_TRUE(orvik::test::spin_until([&] { return view.consentDialog() != nullptr; }));
        ConsentDialog *dialog = view.consentDialog();
        EXPECT_TRUE(dialog->isModal());
        EXPECT_FALSE(dialog->analyticsSwitch()->isChecked());
        EXPECT_FALSE(dialog->crashReportsSwitch()->isChecked());
        ASSERT_TRUE(
            orvik::test::spin_until([&] { return dialog->primaryButton()->isEnabled(); }, std::chrono::seconds(10)));
        dialog->crashReportsSwitch()->click();
        dialog->primaryButton()->click();
        ASSERT_TRUE(orvik::test::spin_until([&] { return view.consentDialog() == nullptr; }));
        const ConsentRecord record = readConsentRecord(local);
        EXPECT_TRUE(record.crashReportsOptedIn);
        EXPECT_FALSE(record.usageAnalyticsOptedIn);
        EXPECT_EQ(record.policyVersion, 1);
    }
    // The next start does not ask again.
    MainWindowView view(&bridge, local, session);
    view.show();
    ASSERT_TRUE(orvik::test::spin_until([&] { return !view.splashVisible(); }));
    EXPECT_EQ(view.consentDialog(), nullptr);
    view.controller().consent()->askAgain();
    EXPECT_NE(view.consentDialog(), nullptr) << "Privacy preferences asks at once";
}

}  // namespace
