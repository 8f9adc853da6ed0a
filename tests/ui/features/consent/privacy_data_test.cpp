// "Privacy & data" in the Privacy & History room: reopening the reporting
// question, and the local data wipe with its confirmation and status line.

#include "tests/support/bridge_helpers.h"
#include "tests/ui/features/settings_screens/settings_fixture.h"
#include "ui/core/base/storage_keys.h"
#include "ui/features/consent/consent_record.h"
#include "ui/features/consent/local_data_wipe.h"

#include <QLabel>
#include <QPushButton>

using namespace orvik::ui;
using orvik::test::SettingsFixture;

namespace {

// The report's three fields read here as the removed count, the keychain outcome and the list of
// failures; "yes" adds the keychain session to the sentence, "skipped" leaves it out, and each
// failure adds one to the count of entries that could not be removed.
TEST(LocalDataWipeStatus, CountsReadInEachLanguage)
{
    struct Case {
        const char *locale;
        LocalDataWipeReport report;
        QString expected;
    };
    // One text serves every failure, since the sentence counts the list's entries and never shows
    // their wording.
    const QString failed = QStringLiteral("failed to clear keychain: locked");
    // The cases cover singular, plural and zero in English, two Russian plural forms (5 and 2),
    // and Hebrew's worded "one" against its numeral form.
    const Case cases[] = {
        {"en", {1, QStringLiteral("yes"), {}}, QStringLiteral("Cleared 1 local data entry and the keychain session.")},
        {"en", {3, QStringLiteral("skipped"), {}}, QStringLiteral("Cleared 3 local data entries.")},
        {"en",
         {0, QStringLiteral("yes"), {}},
         QStringLiteral("Cleared 0 local data entries and the keychain session.")},
        {"en",
         {2, QStringLiteral("no"), {failed}},
         QStringLiteral("Cleared 2 local data entries, but 1 entry could not be removed. Try again, then contact "
                        "support if it keeps failing.")},
        {"en",
         {1, QStringLiteral("no"), {failed, failed}},
         QStringLiteral("Cleared 1 local data entry, but 2 entries could not be removed. Try again, then contact "
                        "support if it keeps failing.")},
        {"ru",
         {5, QStringLiteral("yes"), {}},
         QStringLiteral("Удалено: 5 записей локальных данных и сохранённый вход в связке ключей.")},
        {"ru", {2, QStringLiteral("skipped"), {}}, QStringLiteral("Удалено: 2 записи локальных данных.")},
        {"he", {1, QStringLiteral("skipped"), {}}, QStringLiteral("נמחקו מהמכשיר: רשומת נתונים מקומית אחת.")},
        {"he", {3, QStringLiteral("skipped"), {}}, QStringLiteral("נמחקו מהמכשיר: 3 רשומות נתונים מקומיות.")},
    };
    // The locale and removed count are streamed so a failed expectation names its case.
    for (const Case &c : cases)
        EXPECT_EQ(localDataWipeStatus(i18n::Translator(QString::fromLatin1(c.locale)), c.report), c.expected)
            << c.locale << " " << c.report.removed;
}

struct PrivacyDataTest : SettingsFixture {
    QWidget *panel = nullptr;

    // Seeds storage after start(), then reloads consent so the controller reads the decided record
    // written here and does not want the question yet.
    void open()
    {
        start();
        // The app's own records, and entries of other features that stay.
        writeConsentRecord(local, decidedConsent(true, false));
        // Only some of these entries belong to the app; the wipe test expects the transform
        // opt-in, snippets and update-dismissed entries to survive.
        local.setItem(keys::kSettingsAcked, QStringLiteral("{}"));
        local.setItem(keys::kTransformOptIn, QStringLiteral(R"({"enabled":true})"));
        local.setItem(keys::kTextSnippets, QStringLiteral("[]"));
        local.setItem(keys::kUpdateDismissedPrefix + QStringLiteral("1.2.0"), QStringLiteral("1"));
        // Without this reload, questionWanted() would reflect the state from before the record was
        // written.
        controller->consent()->reload();
        QWidget *room = openRoom(QStringLiteral("privacyHistory"));
        panel = find(room, QStringLiteral("Privacy and data controls"));
        ASSERT_NE(panel, nullptr);
        screen->show();
    }
    QPushButton *button(const char *name) const { return panel->findChild<QPushButton *>(QString::fromLatin1(name)); }
    QWidget *confirmation() const { return find(panel, QStringLiteral("Confirm local data deletion")); }
    // Returns an empty string for a missing or hidden label, so an empty result means that line is
    // not on screen.
    QString shown(const char *label) const
    {
        auto *l = panel->findChild<QLabel *>(QString::fromLatin1(label));
        return l && l->isVisible() ? l->text() : QString();
    }
    // The wipe takes two clicks; the delete button hides while the confirmation is open, and the
    // checks after wipe() rely on the confirmation having closed.
    void wipe()
    {
        button("deleteLocalData")->click();
        ASSERT_TRUE(confirmation()->isVisible());
        EXPECT_FALSE(button("deleteLocalData")->isVisible()) << "hidden while the confirmation is open";
        button("confirmWipe")->click();
        ASSERT_TRUE(orvik::test::spin_until([&] { return !confirmation()->isVisible(); }));
    }
    // Sorted so comparisons ignore the order storage lists its keys in.
    QStringList keys() const
    {
        QStringList all = local.keys();
        all.sort();
        return all;
    }
};

TEST_F(PrivacyDataTest, PrivacyPreferencesAsksAgainAndCancelKeepsEverything)
{
    open();
    EXPECT_FALSE(controller->consent()->questionWanted());
    button("privacyPreferences")->click();
    EXPECT_TRUE(controller->consent()->questionWanted());

    // Snapshots storage after the question is reopened, so only the cancelled wipe is measured.
    const QStringList before = keys();
    button("deleteLocalData")->click();
    button("cancelWipe")->click();
    EXPECT_FALSE(confirmation()->isVisible());
    EXPECT_TRUE(button("deleteLocalData")->isVisible());
    EXPECT_EQ(keys(), before);
    // Cancelling must not reach the keychain either.
    EXPECT_FALSE(bridge.commandNames().contains(QStringLiteral("orvik_secure_session_clear")));
}

TEST_F(PrivacyDataTest, AWipeTakesTheAppsRecordsAndTheKeychainSessionAndAsksAgain)
{
    open();
    wipe();
    // The count of 3 is checked through the status line, while the key list below pins which
    // entries remain.
    EXPECT_EQ(shown("wipeStatus"), QStringLiteral("Cleared 3 local data entries and the keychain session."));
    EXPECT_TRUE(shown("wipeFailure").isEmpty());
    EXPECT_EQ(bridge.commandNames().count(QStringLiteral("orvik_secure_session_clear")), 1);
    QStringList expected{keys::kTransformOptIn, keys::kTextSnippets,
                         keys::kUpdateDismissedPrefix + QStringLiteral("1.2.0")};
    expected.sort();
    EXPECT_EQ(keys(), expected) << "other features' entries stay";
    EXPECT_TRUE(controller->consent()->questionWanted());
    // The consent record is back to its default, which is why the question is wanted again.
    EXPECT_EQ(controller->consent()->record(), ConsentRecord{});
    EXPECT_TRUE(button("deleteLocalData")->isVisible());
}

TEST_F(PrivacyDataTest, AKeychainThatFailsIsReportedAndTheRemovedEntriesStayRemoved)
{
    open();
    // Set before wipe() so the keychain command fails during the confirmed wipe.
    bridge.fail(QStringLiteral("orvik_secure_session_clear"), QStringLiteral("the keyring is locked"));
    wipe();
    EXPECT_EQ(shown("wipeFailure"), QStringLiteral("Cleared 3 local data entries, but 1 entry could not be removed. "
                                                   "Try again, then contact support if it keeps failing."));
    // The failure replaces the status line rather than showing beside it.
    EXPECT_TRUE(shown("wipeStatus").isEmpty());
    // The storage removals are not rolled back when the keychain fails.
    EXPECT_FALSE(local.getItem(keys::kConsent).has_value());
    EXPECT_FALSE(local.getItem(keys::kSettings).has_value());
}

}  // namespace
