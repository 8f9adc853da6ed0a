// The privacy receipts: the report pasted to support, the pieces of a
// receipt, and the panel of the Privacy & History room against a real local
// service over loopback, with dictations kept in its History.

#include "backend_fixture.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/features/settings_screens/settings_fixture.h"
#include "ui/features/history/privacy_receipts.h"
#include "ui/features/settings_screens/privacy_receipts_panel.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

using namespace orvik::ui;
using orvik::test::spin_until;

namespace {

// privacyReport builds its lines from the facts and the given date: hasOlder appends "+ (more
// available)" to the counts, and storeHistory picks the retention line.
TEST(PrivacyReport, ListsWhatIsLoadedWhatIsStoredAndHowLongTheServiceKeepsIt)
{
    const struct {
        PrivacyReportFacts facts;
        QDate date;
        const char *report;
    } cases[] = {
        {{.loaded = 12, .hasOlder = false, .storeHistory = true},
         QDate(2026, 12, 16),
         "Orvik privacy report · December 16, 2026\n"
         "Total dictations loaded: 12\n"
         "Audio stored: 0 bytes\n"
         "Dictations shown in report: 12\n"
         "Server retention: 14 days (History on)"},
        {{.loaded = 50, .hasOlder = true, .storeHistory = false},
         QDate(2027, 1, 5),
         "Orvik privacy report · January 5, 2027\n"
         "Total dictations loaded: 50+ (more available)\n"
         "Audio stored: 0 bytes\n"
         "Dictations shown in report: 50+ (more available)\n"
         "Server retention: 0 seconds"},
        {{.loaded = 0, .hasOlder = false, .storeHistory = false},
         QDate(2028, 2, 29),
         "Orvik privacy report · February 29, 2028\n"
         "Total dictations loaded: 0\n"
         "Audio stored: 0 bytes\n"
         "Dictations shown in report: 0\n"
         "Server retention: 0 seconds"},
    };
    // Streaming the expected report labels a failing case.
    for (const auto &c : cases)
        EXPECT_EQ(privacyReport(c.facts, c.date), QString::fromUtf8(c.report)) << c.report;
}

TEST(PrivacyReport, StaysInEnglishWhateverTheSystemLocale)
{
    // The default locale is saved, then restored right after the call, before any assertion, so
    // later tests see the original default.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Hebrew, QLocale::Israel));
    const QString report = privacyReport({.loaded = 3, .hasOlder = false, .storeHistory = true}, QDate(2026, 3, 7));
    QLocale::setDefault(before);
    // The month name and date order stay in English even with a Hebrew default locale.
    EXPECT_TRUE(report.startsWith(QStringLiteral("Orvik privacy report · March 7, 2026\n"))) << report.toStdString();
}

// Words are counted on runs of whitespace: for example "line one\nline two\r\nthree" gives 5,
// non-breaking and ideographic spaces also separate words, and apostrophes, hyphens and
// punctuation do not.
TEST(PrivacyReceipt, CountsWordsOnRunsOfWhitespace)
{
    const struct {
        const char16_t *text;
        int words;
    } cases[] = {
        {u"", 0},
        {u" \t\n ", 0},
        {u"hello", 1},
        {u"  send the  report\t today \n", 4},
        {u"line one\nline two\r\nthree", 5},
        {u"non\u00a0breaking\u3000spaces", 3},
        {u"don't split-words, or punctuation!", 4},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wordCount(QString::fromUtf16(c.text)), c.words) << QString::fromUtf16(c.text).toStdString();
}

// "auto" in any case, or an empty value, gives "auto"; anything else is trimmed and upper-cased,
// so " he " becomes "HE".
TEST(PrivacyReceipt, TagsTheLanguageAutoOrUpperCase)
{
    const struct {
        const char *language, *tag;
    } cases[] = {
        {"auto", "auto"}, {"AUTO", "auto"}, {"", "auto"}, {"en", "EN"}, {" he ", "HE"}, {"pt-br", "PT-BR"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(receiptLanguageTag(QString::fromLatin1(c.language)), QString::fromLatin1(c.tag)) << c.language;
}

// receiptTime parses the timestamp, moves it into the given zone, and formats it as the locale's
// short date plus HH:mm; text that does not parse shows a dash.
TEST(PrivacyReceipt, ShowsTheShortDateAndTwentyFourHourTimeInTheGivenZone)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        const char *createdAt;
        QLocale locale;
        int zoneHours;
        const char *shown;
    } cases[] = {
        // Past midnight in the zone: the next day.
        {"2026-12-16T21:05:09.123Z", us, 3, "12/17/26 00:05"},
        // Before midnight behind UTC: the day before, hours past noon in 24-hour form.
        {"2026-03-01T04:30:00Z", us, -5, "2/28/26 23:30"},
        // An offset of the service's own and single-digit hours.
        {"2026-07-04T08:07:00+02:00", german, 0, "04.07.26 06:07"},
        // Not a time.
        {"yesterday", us, 0, "—"},
        {"", us, 0, "—"},
    };
    for (const auto &c : cases) {
        // QTimeZone built from an int is a fixed offset in seconds, so 3 hours is 10800 seconds;
        // 21:05 UTC at +3 becomes 00:05 the next day.
        EXPECT_EQ(receiptTime(QString::fromLatin1(c.createdAt), c.locale, QTimeZone(c.zoneHours * 3600)),
                  QString::fromUtf8(c.shown))
            << c.createdAt << " at UTC" << c.zoneHours;
    }
}

// Runs a local service over loopback, signs one user in, and records when the dictations were
// kept, so receipts can be checked against real pages of History.
struct PrivacyReceiptsFixture : orvik::test::SettingsFixture {
    orvik::backend::testing::LocalBackend backend;
    // Members start in declaration order, so backend is up before sign_in runs here.
    std::string token = backend.sign_in("ana@example.com");
    // When the first and the last kept dictation were written, give or take
    // the writing.
    QDateTime keptFrom, keptUntil;

    // The environment variable points the app at the loopback service, and the destructor removes
    // it so later tests do not inherit it.
    PrivacyReceiptsFixture() { qputenv("ORVIK_BACKEND_URL", QByteArray::fromStdString(backend.url())); }
    ~PrivacyReceiptsFixture() override { qunsetenv("ORVIK_BACKEND_URL"); }

    // Keeps `count` more dictations in the service's History, oldest first:
    // the nth holds n words, in English, auto-detected, Hebrew or Brazilian
    // Portuguese in turn.
    void keep(int count)
    {
        // The language rotates on the running count: dictation 1 gets "en", 2 "auto", 3 "he", 4
        // "pt-br", then 5 "en" again.
        static const char *const languages[] = {"en", "auto", "he", "pt-br"};
        const std::string user = backend.context().accounts.find_user("ana@example.com")->id;
        // Set only on the first call, so keptFrom covers every later call too.
        if (!keptFrom.isValid())
            keptFrom = QDateTime::currentDateTime();
        for (int i = 0; i < count; ++i) {
            // kept runs on across calls, so the nth dictation ever kept holds n words.
            ++kept;
            std::string text;
            for (int word = 0; word < kept; ++word)
                text += word % 3 == 2 ? "word\n  " : "word ";
            backend.context().history.add(user, "job", text, "clean", "desktop", languages[(kept - 1) % 4]);
        }
        keptUntil = QDateTime::currentDateTime();
    }

    // Signed in on an earlier day with History on; waits for the first page
    // (`loaded` items).
    void startSignedIn(qsizetype loaded)
    {
        // The scripted session load returns the service token, so restore signs in without any UI.
        bridge.answer("orvik_secure_session_load", QString::fromStdString(token));
        start([](DesktopSettings &s) { s.storeHistory = true; });
        controller->account().restore();
        ASSERT_TRUE(spin_until([&] { return controller->account().signedIn(); }));
        HistoryList &history = controller->history();
        // Waits until the first page has arrived with exactly `loaded` items; with 51 kept the
        // first page holds 50.
        ASSERT_TRUE(spin_until([&] { return !history.busy() && history.items().size() == loaded; }))
            << history.items().size() << " loaded";
    }

    QWidget *openPanel()
    {
        QWidget *room = openRoom(QStringLiteral("privacyHistory"));
        // Null when the room does not open, so callers can assert on the result.
        return room ? find(room, QStringLiteral("Privacy receipts")) : nullptr;
    }

    static QString text(QWidget *root, const QString &objectName)
    {
        auto *label = root->findChild<QLabel *>(objectName);
        // A label hidden within root reads as empty, the same as a missing one.
        return label && label->isVisibleTo(root) ? label->text() : QString();
    }

    // Each receipt shown as "<time> | <language> | <words> | <retention>".
    static QStringList receipts(QWidget *panel)
    {
        QStringList rows;
        for (QWidget *row : panel->findChildren<QWidget *>(QStringLiteral("privacyReceipt"))) {
            // Rows hidden within the panel are skipped, so only the receipts a user could see are
            // counted.
            if (!row->isVisibleTo(panel))
                continue;
            QStringList parts;
            for (const char *piece : {"receiptTime", "receiptLanguage", "receiptWords", "receiptRetention"})
                parts << text(row, QString::fromLatin1(piece));
            rows << parts.join(QStringLiteral(" | "));
        }
        return rows;
    }

    // The receipts expected for the newest of the kept dictations, the
    // newest first, with `retention` on each.
    QStringList expectedReceipts(int newest, int count, const QString &retention) const
    {
        // The tags follow the same rotation as keep, in receiptLanguageTag's form.
        static const char *const tags[] = {"EN", "auto", "HE", "PT-BR"};
        QStringList rows;
        // n runs down from the newest: newest 12 with count 10 gives dictations 12 to 3, and
        // dictation 12 gets tags[11 % 4], "PT-BR", with 12 words.
        for (int n = newest; n > newest - count; --n)
            rows << QStringLiteral("%1 | %2 | %3 words | %4")
                        .arg(QStringLiteral("<time>"), QLatin1StringView(tags[(n - 1) % 4]))
                        .arg(n)
                        .arg(retention);
        return rows;
    }

    // The receipts with each time checked to be the minute the dictations
    // were kept in (the test takes well under a minute, so at most two), in
    // this computer's zone and locale (or the interface's, when it is not
    // English), and put as "<time>".
    QStringList withTimesChecked(QStringList rows, const QLocale &locale = QLocale()) const
    {
        // Builds the same shape as receiptTime: the locale's short date, a space, then HH:mm.
        const auto shown = [&locale](const QDateTime &time) {
            return locale.toString(time.date(), QLocale::ShortFormat) + QStringLiteral(" ") +
                   time.toString(QStringLiteral("HH:mm"));
        };
        // Only the minutes at the first and the last keep are accepted, since the test crosses at
        // most one minute boundary.
        const QStringList times{shown(keptFrom), shown(keptUntil)};
        for (QString &row : rows) {
            const QString time = row.section(QStringLiteral(" | "), 0, 0);
            EXPECT_TRUE(times.contains(time)) << time.toStdString() << " not in " << times.join(u',').toStdString();
            // The checked time is replaced by the placeholder, so rows compare equal to
            // expectedReceipts.
            row.replace(0, time.size(), QStringLiteral("<time>"));
        }
        return rows;
    }

    // Running count of every dictation kept so far, used for word counts and languages.
    int kept = 0;
};

TEST_F(PrivacyReceiptsFixture, WithNothingLoadedSaysSoBelowTheAudioNote)
{
    // Not signed in, so History stays empty and the panel shows its empty message.
    start();
    QWidget *panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(text(panel, QStringLiteral("privacyAudioNote")),
              QStringLiteral("Your audio is processed to produce a transcript and deleted immediately after — it is "
                             "never kept."));
    EXPECT_EQ(text(panel, QStringLiteral("privacyReceiptsEmpty")),
              QStringLiteral("No dictations yet. Privacy receipts appear here after you dictate."));
    EXPECT_TRUE(receipts(panel).isEmpty());
    EXPECT_NE(find<QPushButton>(panel, QStringLiteral("Copy privacy report")), nullptr);
    EXPECT_EQ(text(panel, QStringLiteral("privacyReportStatus")), QString());
}

TEST_F(PrivacyReceiptsFixture, ShowsTheTenNewestLoadedDictationsAndFollowsTheHistorySwitch)
{
    keep(12);
    startSignedIn(12);
    QWidget *panel = openPanel();
    ASSERT_NE(panel, nullptr);
    const QString saved = QStringLiteral("Saved in History · deletes after 14 days");
    // Twelve are loaded but only the ten newest get receipts.
    EXPECT_EQ(withTimesChecked(receipts(panel)), expectedReceipts(12, 10, saved));
    EXPECT_EQ(text(panel, QStringLiteral("privacyReceiptsEmpty")), QString());
    // Nothing of what was said is shown.
    for (QLabel *label : panel->findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("word "))) << label->text().toStdString();

    // History switched off: what was loaded stays, gone from the service.
    ASSERT_EQ(controller->updateSettings([](DesktopSettings &s) { s.storeHistory = false; }), std::nullopt);
    EXPECT_EQ(controller->history().items().size(), 12);
    EXPECT_EQ(withTimesChecked(receipts(panel)), expectedReceipts(12, 10, QStringLiteral("Deleted from servers")));

    // And on again, with a new dictation the next page brings.
    ASSERT_EQ(controller->updateSettings([](DesktopSettings &s) { s.storeHistory = true; }), std::nullopt);
    keep(1);
    // A refresh fetches the new thirteenth dictation, so the ten receipts now cover dictations 13
    // to 4.
    controller->history().refresh();
    ASSERT_TRUE(
        spin_until([&] { return controller->history().items().size() == 13 && !controller->history().busy(); }));
    EXPECT_EQ(withTimesChecked(receipts(panel)), expectedReceipts(13, 10, saved));
}

TEST_F(PrivacyReceiptsFixture, CopiesTheReportOfWhatIsLoadedAndSaysWhetherItWorked)
{
    // 51 kept against a first page of 50 leaves older items, which the report counts as "50+".
    keep(51);
    startSignedIn(50);
    ASSERT_TRUE(controller->history().hasOlder());
    QStringList clipboard;
    bool clipboardWorks = true;
    // Records every text written, and the flag decides whether the write reports success.
    controller->setClipboardWriter([&](const QString &text) {
        clipboard << text;
        return clipboardWorks;
    });
    QWidget *panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(receipts(panel).size(), 10);
    auto *copy = find<QPushButton>(panel, QStringLiteral("Copy privacy report"));
    ASSERT_NE(copy, nullptr);

    // Formatted in US English to match the report's own header format.
    const auto today = [] {
        return QLocale(QLocale::English, QLocale::UnitedStates)
            .toString(QDate::currentDate(), QStringLiteral("MMMM d, yyyy"));
    };
    // The report of the day it was copied (either side of a midnight).
    const auto expectReport = [&](const QString &from, const QString &until, const QString &retention) {
        ASSERT_FALSE(clipboard.isEmpty());
        const QString rest = QStringLiteral("\nTotal dictations loaded: 50+ (more available)\n"
                                            "Audio stored: 0 bytes\n"
                                            "Dictations shown in report: 50+ (more available)\n") +
                             retention;
        const QString header = QStringLiteral("Orvik privacy report · ");
        // Accepts the date from before or after the click, so a copy that crosses midnight still
        // passes.
        EXPECT_TRUE(clipboard.last() == header + from + rest || clipboard.last() == header + until + rest)
            << clipboard.last().toStdString();
    };

    QString from = today();
    copy->click();
    ASSERT_EQ(clipboard.size(), 1);
    expectReport(from, today(), QStringLiteral("Server retention: 14 days (History on)"));
    EXPECT_EQ(text(panel, QStringLiteral("privacyReportStatus")), QStringLiteral("Privacy report copied."));

    clipboardWorks = false;
    copy->click();
    // A failed write still reaches the writer, so the count grows, but the status reports the
    // failure.
    EXPECT_EQ(clipboard.size(), 2);
    EXPECT_EQ(text(panel, QStringLiteral("privacyReportStatus")),
              QStringLiteral("Couldn't copy the privacy report. Try again."));

    // With History off the service keeps nothing; what is loaded is still counted.
    clipboardWorks = true;
    // With History off the retention line changes to 0 seconds while the 50+ loaded items are
    // still counted.
    ASSERT_EQ(controller->updateSettings([](DesktopSettings &s) { s.storeHistory = false; }), std::nullopt);
    from = today();
    copy->click();
    ASSERT_EQ(clipboard.size(), 3);
    expectReport(from, today(), QStringLiteral("Server retention: 0 seconds"));
    EXPECT_EQ(text(panel, QStringLiteral("privacyReportStatus")), QStringLiteral("Privacy report copied."));
}

TEST_F(PrivacyReceiptsFixture, FollowsTheInterfaceLanguageAndItsDirection)
{
    keep(3);
    startSignedIn(3);
    controller->setClipboardWriter([](const QString &) { return true; });
    // The panel on its own, without the screen that rebuilds its rooms.
    PrivacyReceiptsPanel panel(*controller);
    // Copying before the switch leaves a status message, which must be retranslated instead of
    // cleared.
    find<QPushButton>(&panel, QStringLiteral("Copy privacy report"))->click();
    ASSERT_EQ(controller->updateSettings([](DesktopSettings &s) { s.uiLanguage = QStringLiteral("he"); }),
              std::nullopt);

    EXPECT_EQ(panel.accessibleName(), QStringLiteral("קבלות פרטיות"));
    EXPECT_EQ(panel.layoutDirection(), Qt::RightToLeft);
    EXPECT_NE(find<QPushButton>(&panel, QStringLiteral("העתקת דוח הפרטיות")), nullptr);
    EXPECT_EQ(text(&panel, QStringLiteral("privacyReportStatus")), QStringLiteral("דוח הפרטיות הועתק."));
    // Dates are checked against the Hebrew locale's short format.
    const QStringList rows = withTimesChecked(receipts(&panel), QLocale(QStringLiteral("he")));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("<time> | HE | 3 מילים | נשמרה בהיסטוריה · תימחק אחרי 14 ימים"),
                                 QStringLiteral("<time> | auto | שתי מילים | נשמרה בהיסטוריה · תימחק אחרי 14 ימים"),
                                 QStringLiteral("<time> | EN | מילה אחת | נשמרה בהיסטוריה · תימחק אחרי 14 ימים")}));
    // Latin codes and digits keep to the right, where Hebrew begins.
    for (QLabel *label : panel.findChildren<QLabel *>()) {
        if (!label->objectName().startsWith(QLatin1StringView("receipt")))
            continue;
        // Only the horizontal bits and AlignAbsolute are compared; absolute right keeps codes and
        // digits on the right instead of mirroring them under right to left.
        EXPECT_EQ(label->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute),
                  Qt::AlignRight | Qt::AlignAbsolute)
            << label->objectName().toStdString();
    }

    // Back to English, the rows with it.
    ASSERT_EQ(controller->updateSettings([](DesktopSettings &s) { s.uiLanguage = QStringLiteral("en"); }),
              std::nullopt);
    EXPECT_EQ(panel.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(text(&panel, QStringLiteral("privacyReportStatus")), QStringLiteral("Privacy report copied."));
    // value(0) is the newest row, and section from 1 drops its time.
    EXPECT_EQ(receipts(&panel).value(0).section(QStringLiteral(" | "), 1),
              QStringLiteral("HE | 3 words | Saved in History · deletes after 14 days"));
}

TEST_F(PrivacyReceiptsFixture, FitsTheNarrowestWindowInEveryLanguage)
{
    // mkpath with "." creates the screenshot directory if it does not exist yet.
    const QDir dir(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    keep(12);
    startSignedIn(12);
    for (const char *language : {"en", "he", "ru"}) {
        ASSERT_EQ(controller->updateSettings([&](DesktopSettings &s) { s.uiLanguage = QString::fromLatin1(language); }),
                  std::nullopt);
        openRoom(QStringLiteral("privacyHistory"));
        // A 340-pixel window leaves a viewport narrower than that, and the room's minimum size
        // hint must fit inside it.
        screen->resize(340, 640);
        screen->show();
        auto *area = screen->findChild<QScrollArea *>(QStringLiteral("settingsRoomArea"));
        ASSERT_NE(area, nullptr);
        EXPECT_LE(area->widget()->minimumSizeHint().width(), area->viewport()->width()) << language;
        // Saved for people to look at, the receipts scrolled into view.
        area->ensureWidgetVisible(find(area->widget(), QStringLiteral("Privacy receipts")), 0, 0);
        // Each language saves its own PNG, named after the language and the 340 width.
        EXPECT_TRUE(screen->grab().save(
            dir.filePath(QStringLiteral("privacy-receipts-%1-340.png").arg(QLatin1StringView(language)))));
    }
}

}  // namespace
