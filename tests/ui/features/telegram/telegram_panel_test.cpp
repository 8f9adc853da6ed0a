// The Telegram panel of the Connected & advanced room on a real main
// controller: linking through the code the bot confirms and unlinking
// against a real local backend, the signed-out panel, each failure with
// "Try again" against a scripted service, and how times and failures read.
// Each state is saved as a picture for people to look at.

#include "tests/backend/backend_fixture.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/features/settings_screens/settings_fixture.h"
#include "tests/ui/support/manual_timers.h"
#include "tests/ui/support/scripted_service.h"
#include "ui/core/base/build_config.h"
#include "ui/features/inbox/telegram_panel.h"
#include "ui/features/inbox/telegram_texts.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

using namespace orvik::ui;
using orvik::backend::testing::LocalBackend;
using orvik::test::ManualTimers;
using orvik::test::ScriptedService;
using orvik::test::spin_until;

namespace {

// ---- how the panel writes times and failures -------------------------------

TEST(TelegramTexts, WritesServiceTimesAsTheInterfaceLanguageDoes)
{
    // Each case gives a time as the service sends it, the interface locale, the local zone as
    // whole hours from UTC, and the text the panel should show. In the first case, 21:05:09 UTC at
    // +3 hours is 00:05:09 on 17 December, so the day changes too. The expected text is built with
    // that same locale's ShortFormat.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // In the second case, 04:30 UTC at -5 hours is 23:30 on the day before. 2026 is not a leap
    // year, so that day is 28 February. In the third case, 08:07 at +02:00 is 06:07 UTC, which is
    // shown unchanged in a zero-offset zone.
    const struct {
        const char *time;
        QLocale locale;
        int zoneHours;
        QString shown;
    } cases[] = {
        {"2026-12-16T21:05:09.123Z", english, 3,
         english.toString(QDateTime(QDate(2026, 12, 17), QTime(0, 5, 9)), QLocale::ShortFormat)},
        {"2026-03-01T04:30:00Z", russian, -5, QStringLiteral("28.02.2026 23:30")},
        // An offset of the service's own.
        {"2026-07-04T08:07:00+02:00", russian, 0, QStringLiteral("04.07.2026 06:07")},
        // Not a time: as received.
        {"yesterday", english, 0, QStringLiteral("yesterday")},
    };
    // QTimeZone built from an int is a fixed offset in seconds, so hours are multiplied by 3600;
    // +3 gives 10800. The raw input is streamed into the failure message so a failing case can be
    // found.
    for (const auto &c : cases)
        EXPECT_EQ(telegramTime(QString::fromLatin1(c.time), c.locale, QTimeZone(c.zoneHours * 3600)), c.shown)
            << c.time;
}

// A failure text from any source must read as one sentence that ends in exactly one full stop.
TEST(TelegramTexts, AFailureEndsInOneFullStop)
{
    // A run of trailing '.', '!', '?' and spaces collapses into a single '.', as in "?!.. ". The
    // dot inside "v1.2" stays, because only the end of the text is touched.
    const struct {
        const char *text, *sentence;
    } cases[] = {
        {"Couldn't unlink Telegram", "Couldn't unlink Telegram."},
        {"Couldn't unlink Telegram.", "Couldn't unlink Telegram."},
        {"Couldn't unlink Telegram!", "Couldn't unlink Telegram."},
        {"Couldn't unlink Telegram?!.. ", "Couldn't unlink Telegram."},
        {"v1.2 failed", "v1.2 failed."},
    };
    // Each case is checked separately, so one wrong case does not hide the others.
    for (const auto &c : cases)
        EXPECT_EQ(asOneSentence(QString::fromLatin1(c.text)), QString::fromLatin1(c.sentence)) << c.text;
}

// ---- the panel --------------------------------------------------------------

struct TelegramPanelTest : orvik::test::SettingsFixture {
    // Panels made by showPanel take this factory, so their timers run only when the test calls
    // advance, and running() can count the ones still pending.
    ManualTimers timers;

    // The backend URL is a process-wide environment variable; clearing it keeps one test's service
    // from reaching the next test in the same process.
    ~TelegramPanelTest() override { qunsetenv("ORVIK_BACKEND_URL"); }

    // The controller on `backendUrl`, in `language`.
    void startOn(const QString &backendUrl, const char *language = "en")
    {
        // This must come before start, so that the controller start builds already sees the
        // address.
        qputenv("ORVIK_BACKEND_URL", backendUrl.toUtf8());
        // The language goes in through the same settings hook the fixture uses, so the panel comes
        // up translated from its first paint.
        start([language](DesktopSettings &s) { s.uiLanguage = QString::fromLatin1(language); });
    }

    // The panel has no parent and belongs to the returned pointer. Callers reset it before screen
    // and controller, because it was built on *controller. It is sized to the height it asks for
    // at a width of 420.
    std::unique_ptr<TelegramPanel> showPanel()
    {
        // Passing timers.factory() here is what lets timers.advance drive the panel's delayed
        // work.
        auto panel = std::make_unique<TelegramPanel>(*controller, nullptr, timers.factory());
        panel->resize(420, panel->heightForWidth(420));
        panel->show();
        return panel;
    }

    // Returns empty for a label that is missing, hidden or blank, so a wait on a non-empty result
    // also waits for the label to become visible.
    static QString shown(QWidget *panel, const char *objectName)
    {
        auto *label = panel->findChild<QLabel *>(QString::fromLatin1(objectName));
        return label && label->isVisibleTo(panel) ? label->text() : QString();
    }
    // Reads the accessible name, which can differ from the shown text; a label that holds a link,
    // for example, still has a plain spoken name.
    static QString spoken(QWidget *panel, const char *objectName)
    {
        auto *widget = panel->findChild<QWidget *>(QString::fromLatin1(objectName));
        return widget && widget->isVisibleTo(panel) ? widget->accessibleName() : QString();
    }
    // A hidden button counts as absent, so a wait for a non-null result waits until the panel
    // actually offers that action.
    static QPushButton *button(QWidget *panel, const QString &text)
    {
        auto *found = find<QPushButton>(panel, text);
        return found && found->isVisibleTo(panel) ? found : nullptr;
    }

    // ASSERT_TRUE inside this void helper only returns from the helper, so a failed mkpath skips
    // the picture but not the rest of the test.
    static void snapshot(QWidget *panel, const QString &name)
    {
        // ORVIK_SCREENSHOT_DIR is a build-time macro; mkpath(".") creates the folder if needed and
        // succeeds if it already exists.
        const QDir dir(QStringLiteral(ORVIK_SCREENSHOT_DIR));
        ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
        // The panel's height changes with its state, so it is resized again before each grab;
        // otherwise the picture would be cut off or padded.
        panel->resize(420, panel->heightForWidth(420));
        EXPECT_TRUE(panel->grab().save(dir.filePath(QStringLiteral("telegram-%1.png").arg(name))));
    }
};

// What the panel says in each state, by language.
struct PanelTexts {
    // The language code, used both as the QLocale name and as the suffix of each picture's file
    // name.
    const char *language;
    QString notLinked, linked, link, minting, instruction, command, copy, copied, expires, linkedAs, linkedAt, lastUsed,
        unlink;
};

// Runs the whole flow once per language, each time against a fresh local backend and a fresh
// controller.
TEST_F(TelegramPanelTest, LinksWithTheCodeTheBotConfirmsThenUnlinks)
{
    // The bot name comes from telegramBot(), so the expected instruction follows whatever bot the
    // build is set to.
    const QString bot = telegramBot();
    // The Hebrew texts wrap the bot name and @ada_tg in U+2068 and U+2069 directional isolates,
    // and put U+2060 (word joiner) after the maqaf before "Telegram". These invisible characters
    // are part of the exact comparison.
    const PanelTexts languages[] = {
        {"en", "Not linked", "Linked", "Link to Telegram", "Generating code…",
         "Open " + bot + " in Telegram and send:", "Send this command to the bot", "Copy the command", "Copied",
         "Expires in 10 minutes. This panel updates automatically when the bot confirms.", "Linked as @ada_tg",
         "Linked at ", "Last used ", "Unlink"},
        {"he", "לא מקושר", "מקושר", "קישור ל־\u2060Telegram", "יוצרים קוד…",
         "פתחו את \u2068" + bot + "\u2069 ב־\u2060Telegram ושלחו:", "שלחו את הפקודה הזו לבוט", "העתקת הפקודה", "הועתק",
         "התוקף יפוג בעוד 10 דקות. החלונית תתעדכן מעצמה כשהבוט יאשר.", "מקושר בתור \u2068@ada_tg\u2069",
         "מועד הקישור: ", "שימוש אחרון: ", "ביטול הקישור"},
    };
    if (!developerBuild())
        GTEST_SKIP() << "the service is set by hand only in developer builds";
    // Each language gets a new backend, token and controller; the resets at the end of the loop
    // body keep one pass from reaching the next.
    for (const PanelTexts &texts : languages) {
        SCOPED_TRACE(texts.language);
        LocalBackend backend;
        // The backend's own sign-in token is handed over as the answer to the secure-session load
        // command, so restore() finds an existing session rather than asking for a sign-in.
        const std::string token = backend.sign_in("ada@example.com");
        bridge.answer("orvik_secure_session_load", QString::fromStdString(token));
        startOn(QString::fromStdString(backend.url()), texts.language);
        controller->account().restore();
        ASSERT_TRUE(spin_until([&] { return controller->account().signedIn(); }));
        // Used only by readTime, so that expected times are formatted the way the panel should
        // format them in this language.
        const QLocale locale{QString::fromLatin1(texts.language)};
        const QString name = QString::fromLatin1(texts.language);

        auto panel = showPanel();
        EXPECT_EQ(panel->objectName(), QStringLiteral("telegramPanel"));
        // Hebrew must turn the panel right-to-left; English keeps it left-to-right.
        EXPECT_EQ(panel->layoutDirection(), name == u"he" ? Qt::RightToLeft : Qt::LeftToRight);
        // The Link button appears only after the first status load has answered "not linked", so
        // this wait also covers that request.
        ASSERT_TRUE(spin_until([&] { return button(panel.get(), texts.link) != nullptr; }));
        EXPECT_EQ(shown(panel.get(), "telegramTag"), texts.notLinked);
        snapshot(panel.get(), QStringLiteral("unlinked-") + name);

        // The progress text is checked right after click(), which shows that it is set at once,
        // before the code request answers.
        button(panel.get(), texts.link)->click();
        EXPECT_EQ(shown(panel.get(), "telegramProgress"), texts.minting);
        ASSERT_TRUE(spin_until([&] { return !shown(panel.get(), "telegramCommand").isEmpty(); }));
        const QString command = shown(panel.get(), "telegramCommand");
        // "/link " is six characters, so mid(6) leaves only the code; "/link XYZ" gives "XYZ".
        ASSERT_TRUE(command.startsWith(QStringLiteral("/link "))) << qPrintable(command);
        const QString code = command.mid(6);
        EXPECT_EQ(spoken(panel.get(), "telegramCommand"), texts.command);
        EXPECT_EQ(spoken(panel.get(), "telegramInstruction"), texts.instruction);
        // The instruction is rich text with a link to the bot, while its spoken name is the plain
        // sentence checked just above.
        EXPECT_TRUE(
            shown(panel.get(), "telegramInstruction").contains(QStringLiteral("href=\"%1\"").arg(telegramBotUrl())));
        EXPECT_EQ(shown(panel.get(), "telegramExpires"), texts.expires);
        EXPECT_EQ(shown(panel.get(), "telegramProgress"), QString());
        snapshot(panel.get(), QStringLiteral("code-") + name);
        // Replacing the clipboard writer records what the panel copies and keeps the system
        // clipboard untouched; returning true reports the write as successful.
        QStringList clipboard;
        controller->setClipboardWriter([&](const QString &text) {
            clipboard << text;
            return true;
        });
        // The pointer is kept because the button's text changes to "Copied" after the click, and a
        // lookup by the old text would then fail.
        QPushButton *copy = find<QPushButton>(panel.get(), texts.copy);
        ASSERT_NE(copy, nullptr);
        copy->click();
        EXPECT_EQ(clipboard, QStringList{command});
        EXPECT_EQ(copy->text(), texts.copied);

        // The bot confirms the code, as `orvik-backend telegram-link CODE --username @ada_tg` does.
        ASSERT_EQ(backend
                      .post_json("/admin/telegram-link", {{"code", code.toStdString()}, {"username", "@ada_tg"}},
                                 backend.context().admin_token)
                      .status,
                  200);
        // Manual time moves forward 3000 ms, which is expected to be enough for the panel's next
        // status check to see the confirmed link.
        timers.advance(3000);
        ASSERT_TRUE(spin_until([&] { return !shown(panel.get(), "telegramLinkedAs").isEmpty(); }));
        EXPECT_EQ(shown(panel.get(), "telegramLinkedAs"), texts.linkedAs);
        EXPECT_EQ(shown(panel.get(), "telegramTag"), texts.linked);
        // The expected times come from the backend's own link status, parsed as ISO with
        // milliseconds and shown in local time with ShortFormat. An unparsable field records a
        // failure but still returns a string.
        const auto readTime = [&](const char *field) {
            const std::string at = backend.get("/api/telegram/link/status", token).json.value(field, "");
            const QDateTime time = QDateTime::fromString(QString::fromStdString(at), Qt::ISODateWithMs);
            EXPECT_TRUE(time.isValid()) << field << " " << at;
            return locale.toString(time.toLocalTime(), QLocale::ShortFormat);
        };
        EXPECT_EQ(shown(panel.get(), "telegramLinkedAt"), texts.linkedAt + readTime("linked_at"));
        // Nothing has used the link yet, so no last-used line is shown.
        EXPECT_EQ(shown(panel.get(), "telegramLastUsed"), QString());
        // Once linked, no timer may still be pending, so status polling must stop after the
        // confirmation.
        EXPECT_EQ(timers.running(), 0);

        // A voice message through the bot; the panel shows it when it shows again.
        ASSERT_EQ(backend.post_json("/admin/push", {{"text", "from the phone"}}, backend.context().admin_token).status,
                  200);
        // Hiding and showing again is what makes the panel reload its status; the new last-used
        // time appears only after that.
        panel->hide();
        panel->show();
        ASSERT_TRUE(spin_until([&] { return !shown(panel.get(), "telegramLastUsed").isEmpty(); }));
        EXPECT_EQ(shown(panel.get(), "telegramLastUsed"), texts.lastUsed + readTime("last_used_at"));
        snapshot(panel.get(), QStringLiteral("linked-") + name);

        // While the unlink request is in flight the button is disabled, so it cannot be pressed
        // twice.
        QPushButton *unlink = button(panel.get(), texts.unlink);
        ASSERT_NE(unlink, nullptr);
        unlink->click();
        EXPECT_FALSE(unlink->isEnabled());
        ASSERT_TRUE(spin_until([&] { return button(panel.get(), texts.link) != nullptr; }));
        EXPECT_EQ(shown(panel.get(), "telegramTag"), texts.notLinked);
        // The backend is checked directly, to confirm the link is really gone and not only hidden
        // by the panel.
        EXPECT_EQ(backend.get("/api/telegram/link/status", token).json, nlohmann::json({{"linked", false}}));

        // Order matters: the panel is built on the controller, so it goes first; then screen and
        // controller, so the next language starts clean.
        panel.reset();
        screen.reset();
        controller.reset();
    }
}

// With no token at all, the panel must show the sign-in text and send no request to the Telegram
// endpoints.
TEST_F(TelegramPanelTest, SignedOutAsksToSignInAndAsksTheServiceNothing)
{
    if (!developerBuild())
        GTEST_SKIP() << "the service and the token are set by hand only in developer builds";
    // The status answer exists so that the one request made after the token is set can succeed.
    ScriptedService service;
    service.answer("GET /api/telegram/link/status", 200, R"({"linked": false})");
    startOn(service.url());
    auto panel = showPanel();
    // The panel is named "Telegram input gateway" for assistive tools even while signed out.
    EXPECT_EQ(panel->accessibleName(), QStringLiteral("Telegram input gateway"));
    EXPECT_EQ(shown(panel.get(), "telegramTag"), QStringLiteral("Sign in required"));
    EXPECT_EQ(spoken(panel.get(), "telegramAbout"),
              QStringLiteral("Sign in to your Orvik account to link the %1 Telegram bot.").arg(telegramBot()));
    EXPECT_TRUE(shown(panel.get(), "telegramAbout").contains(QStringLiteral("href=\"%1\"").arg(telegramBotUrl())));
    EXPECT_EQ(button(panel.get(), QStringLiteral("Link to Telegram")), nullptr);
    EXPECT_EQ(shown(panel.get(), "telegramProgress"), QString());
    snapshot(panel.get(), QStringLiteral("signed-out-en"));
    // Changing the language on the live controller must retranslate the panel as it stands;
    // updateSettings is asserted to return no error.
    ASSERT_EQ(controller->updateSettings([](DesktopSettings &s) { s.uiLanguage = QStringLiteral("he"); }),
              std::nullopt);
    EXPECT_EQ(shown(panel.get(), "telegramTag"), QStringLiteral("נדרשת התחברות"));
    snapshot(panel.get(), QStringLiteral("signed-out-he"));
    // Back to English, so the English texts checked below still apply.
    ASSERT_EQ(controller->updateSettings([](DesktopSettings &s) { s.uiLanguage = QStringLiteral("en"); }),
              std::nullopt);

    // A token: the panel asks, with it, and only then.
    controller->account().setSessionTokenByHand(QStringLiteral("tok"));
    ASSERT_TRUE(spin_until([&] { return button(panel.get(), QStringLiteral("Link to Telegram")) != nullptr; }));
    EXPECT_EQ(shown(panel.get(), "telegramTag"), QStringLiteral("Not linked"));
    EXPECT_EQ(spoken(panel.get(), "telegramAbout"),
              QStringLiteral("Send voice messages to %1 from your phone. Each transcript arrives as a dictation in "
                             "History. You can also forward voice messages from anyone to the bot to get a clean "
                             "transcript.")
                  .arg(telegramBot()));
    // Exactly one Telegram call must be recorded: the status GET carrying this token. That proves
    // there was no request while signed out and no second one after.
    EXPECT_EQ(service.calls().filter(QStringLiteral("/api/telegram/")),
              QStringList{QStringLiteral("GET /api/telegram/link/status Bearer tok")});
}

// Each case makes one request fail, checks how the failure is announced, then presses "Try again"
// and expects a fresh start from the status check.
TEST_F(TelegramPanelTest, EachFailureIsAnnouncedAndTryAgainStartsOver)
{
    if (!developerBuild())
        GTEST_SKIP() << "the service and the token are set by hand only in developer builds";
    // "status" is what the status request answers; "press" is null when the first status load is
    // itself the failing request.
    const struct {
        const char *name;
        const char *fails;
        const char *status;  // the status before and after
        const char *press;   // the button that fails, if any
        QString error;
        QString after;  // the tag once "Try again" succeeded
    } cases[] = {
        {"status", "GET /api/telegram/link/status", R"({"linked": false})", nullptr,
         "Couldn't load Telegram link status.", "Not linked"},
        {"code", "POST /api/telegram/link/code", R"({"linked": false})", "Link to Telegram",
         "Couldn't generate a link code.", "Not linked"},
        {"unlink", "DELETE /api/telegram/link", R"({"linked": true, "linked_at": "2026-12-16T08:00:00Z"})", "Unlink",
         "Couldn't unlink Telegram.", "Linked"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedService service;
        // In the status case, the 503 is registered before the 200 for the same route. The test
        // expects answers in registration order, so the first load fails and the retry succeeds.
        if (!c.press)
            service.answer(c.fails, 503, R"({"error": "Service unavailable."})");
        service.answer("GET /api/telegram/link/status", 200, c.status);
        // For a pressed action, the failure is registered after the status answer, so the panel
        // first loads fine and only the pressed action fails.
        if (c.press)
            service.answer(c.fails, 500, R"({"error": "boom!"})");
        startOn(service.url());
        // The token is set before the panel exists, so the panel's very first load is already
        // signed in.
        controller->account().setSessionTokenByHand(QStringLiteral("tok"));
        auto panel = showPanel();
        if (c.press) {
            ASSERT_TRUE(spin_until([&] { return button(panel.get(), QString::fromLatin1(c.press)) != nullptr; }));
            button(panel.get(), QString::fromLatin1(c.press))->click();
        }
        ASSERT_TRUE(spin_until([&] { return !shown(panel.get(), "telegramError").isEmpty(); }));
        EXPECT_EQ(shown(panel.get(), "telegramError"), c.error);
        // The error label must have the AlertMessage role, so that assistive tools announce it.
        // Its name is the panel's own sentence, not the service's "boom!".
        QAccessibleInterface *alert =
            QAccessible::queryAccessibleInterface(panel->findChild<QLabel *>(QStringLiteral("telegramError")));
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
        EXPECT_EQ(alert->text(QAccessible::Name), c.error);
        // After a failure the link state counts as unknown, so no tag is shown.
        EXPECT_EQ(shown(panel.get(), "telegramTag"), QString());  // not known
        // Only the status case also checks and saves the Hebrew error.
        if (std::string_view(c.name) == "status") {
            snapshot(panel.get(), QStringLiteral("error-en"));
            ASSERT_EQ(controller->updateSettings([](DesktopSettings &s) { s.uiLanguage = QStringLiteral("he"); }),
                      std::nullopt);
            EXPECT_EQ(shown(panel.get(), "telegramError"),
                      QStringLiteral("לא ניתן לטעון את מצב הקישור ל־\u2060Telegram."));
            snapshot(panel.get(), QStringLiteral("error-he"));
            ASSERT_EQ(controller->updateSettings([](DesktopSettings &s) { s.uiLanguage = QStringLiteral("en"); }),
                      std::nullopt);
        }

        QPushButton *retry = button(panel.get(), QStringLiteral("Try again"));
        ASSERT_NE(retry, nullptr);
        retry->click();
        // For every case, "Try again" starts over from the status check, even when the failed step
        // was a code request or an unlink.
        EXPECT_EQ(shown(panel.get(), "telegramProgress"), QStringLiteral("Checking link status…"));
        EXPECT_EQ(shown(panel.get(), "telegramError"), QString());
        // The unlink case ends "Linked", because its scripted status still reports a link.
        ASSERT_TRUE(spin_until([&] { return shown(panel.get(), "telegramTag") == c.after; }));
        panel.reset();
        screen.reset();
        controller.reset();
    }
}

// A signed-out controller's advanced room must hold the panel as the only widget in its Telegram
// slot.
TEST_F(TelegramPanelTest, FillsTheTelegramPlaceOfTheAdvancedRoom)
{
    start();
    QWidget *room = openRoom(QStringLiteral("connectedAdvanced"));
    ASSERT_NE(room, nullptr);
    auto *place = room->findChild<QWidget *>(QStringLiteral("telegramSlot"));
    ASSERT_NE(place, nullptr);
    // Exactly one layout item is allowed, so a second or leftover widget in the slot fails the
    // test.
    ASSERT_EQ(place->layout()->count(), 1);
    QWidget *panel = place->layout()->itemAt(0)->widget();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), QStringLiteral("telegramPanel"));
    EXPECT_EQ(panel->accessibleName(), QStringLiteral("Telegram input gateway"));
    EXPECT_EQ(shown(panel, "telegramTitle"), QStringLiteral("Mobile via Telegram"));
    EXPECT_EQ(shown(panel, "telegramTag"), QStringLiteral("Sign in required"));
}

}  // namespace
