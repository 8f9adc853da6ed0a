// Rewriting selected text, from the hotkey to the paste: the picker's
// options and preview, the hotkey kept registered as the settings say, the
// capture, and each outcome of a pick against a real local service (and a
// scripted one for the answers it never gives), with the native layer
// scripted.

#include "tests/backend/backend_fixture.h"
#include "tests/support/bridge_helpers.h"
#include "tests/support/fake_bridge.h"
#include "tests/ui/support/scripted_service.h"
#include "ui/features/rewrite/rewrite_picker.h"
#include "ui/features/rewrite/selection_rewrite.h"

#include <QDir>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace orvik::ui;
using orvik::backend::testing::LocalBackend;
using orvik::test::FakeBridge;
using orvik::test::spin_until;
using namespace std::chrono_literals;

namespace {

// A scripted active-window context whose appKey is "unknown". With suggestions on, the picker
// still puts slack_dm first and gives a caption, so the other fields decide the match.
const QJsonObject kSlackContext{
    {"appKey", "unknown"},           {"matchedBy", "bundle"},         {"rawProcess", "slack"},
    {"rawBundle", QJsonValue::Null}, {"rawTitle", "general - Slack"}, {"confidence", "high"},
};

QStringList ids(const QList<RewriteOption> &options)
{
    QStringList list;
    for (const RewriteOption &option : options)
        list << option.id;
    return list;
}

// The catalogue has 15 options, none suggested when nothing is asked for. Only the first suggested
// id can be promoted: "no_such_preset" first leaves the order unchanged even with a valid "email"
// second. Only slack_dm moves in the second call, and the rest keep their catalogue order.
TEST(RewriteOptions, TheFittingRewriteComesFirstAndTheRestKeepTheirOrder)
{
    const QStringList catalogue = ids(rewriteOptions({}));
    ASSERT_EQ(catalogue.size(), 15);
    EXPECT_EQ(catalogue.first(), "clean");
    EXPECT_TRUE(std::ranges::none_of(rewriteOptions({}), &RewriteOption::suggested));
    EXPECT_EQ(ids(rewriteOptions({"no_such_preset", "email"})), catalogue);

    const QList<RewriteOption> slack = rewriteOptions({"slack_dm", "reply"});
    EXPECT_EQ(slack.first().label, "Slack / DM");
    EXPECT_TRUE(slack.first().suggested);
    QStringList rest = catalogue;
    rest.removeOne("slack_dm");
    EXPECT_EQ(ids(slack).mid(1), rest);
    EXPECT_FALSE(slack.at(1).suggested);
    const auto translate = std::ranges::find(slack, QStringLiteral("translate"), &RewriteOption::id);
    EXPECT_EQ(translate->description, "Translate to the target language");
}

// Up to 80 UTF-16 units are kept. At 81, the preview is 77 units plus an ellipsis, 78 in all.
TEST(RewriteOptions, ThePreviewCutsLongSelectionsInUtf16Units)
{
    const QString eighty(80, u'a');
    EXPECT_EQ(selectionPreview(eighty), eighty);
    EXPECT_EQ(selectionPreview(eighty + u'b'), QString(77, u'a') + QStringLiteral("…"));
    // Four-byte characters count twice.
    const QString emoji = QStringLiteral("😀").repeated(41);
    // Forty-one of these characters take 82 units, over 80, so the preview is cut to 78 units like
    // the plain case.
    EXPECT_EQ(selectionPreview(emoji).size(), 78);
}

// The service callbacks read the fixture's fields when called, and rewriteClient builds a new
// client each time. Tests change the token, language, URL or time limit between picks and expect
// the change to take effect.
struct SelectionRewriteFixture : ::testing::Test {
    LocalBackend backend;
    std::string token = backend.sign_in("ada@example.com");
    FakeBridge bridge;
    MemoryStorage storage;
    WindowAwareSettingsStore settings{&storage};
    QNetworkAccessManager network;
    QString sessionToken = QString::fromStdString(token);
    QString outputLanguage = QStringLiteral("English");
    QString serviceUrl = QString::fromStdString(backend.url());
    std::chrono::milliseconds timeLimit = RewriteClient::kDefaultTimeLimit;
    QStringList diagnostics;
    std::unique_ptr<SelectionRewrite> flow;

    // The clipboard and selection answers are scripted before the flow exists, so even its first
    // capture sees them.
    SelectionRewriteFixture()
    {
        bridge.answer("selection_transform_snapshot_clipboard", "what the user had copied");
        bridge.answer("selection_transform_read_selection", "um so this is a test");
        flow = std::make_unique<SelectionRewrite>(SelectionRewriteServices{
            .bridge = &bridge,
            .settings = &settings,
            .sessionToken = [this] { return sessionToken; },
            .outputLanguage = [this] { return outputLanguage; },
            .rewriteClient =
                [this] {
                    auto client = std::make_shared<RewriteClient>(network, serviceUrl, orvik::ui::i18n::Translator());
                    client->setTimeLimit(timeLimit);
                    return std::shared_ptr<const RewriteClient>(client);
                },
        });
        QObject::connect(flow.get(), &SelectionRewrite::diagnostic, [this](const QString &l) { diagnostics << l; });
    }

    // Enables the feature with the given hotkey. The enabled field decides whether window-aware
    // suggestions are used.
    void switchOn(const QString &hotkey = "Ctrl+Shift+J", bool suggestions = false)
    {
        WindowAwareSettings s = settings.read();
        s.selectionTransformEnabled = true;
        s.selectionTransformHotkey = hotkey;
        s.enabled = suggestions;
        settings.write(s);
    }
    // Closes first so each call starts a new capture, even when the picker is already open.
    bool openPicker()
    {
        flow->close();
        flow->captureAndOpen();
        return spin_until([this] { return flow->isOpen(); }, 5s);
    }
    // Picks and waits for the answer.
    void pickAndWait(const QString &preset)
    {
        flow->pick(preset);
        spin_until([this] { return !flow->busy(); }, 10s);
    }
    QList<QJsonObject> restores() const { return bridge.argsOf("selection_transform_restore_clipboard"); }
};

// With the feature off by default, registerHotkey only unregisters and adds no listener. The
// accelerator is sent trimmed.
TEST_F(SelectionRewriteFixture, TheHotkeyFollowsTheSettingsEachRunTearingDownTheLast)
{
    flow->registerHotkey();
    EXPECT_EQ(bridge.commandNames(), QStringList{"unregister_selection_transform_hotkey"}) << "off by default";
    EXPECT_EQ(bridge.listenerCount("orvik:selection-hotkey"), 0);

    switchOn(" Ctrl+Alt+R ");
    ASSERT_TRUE(spin_until([&] { return flow->hotkeyRegistered(); }));
    EXPECT_EQ(bridge.argsOf("register_selection_transform_hotkey").last().value("accelerator"), "Ctrl+Alt+R");
    EXPECT_EQ(bridge.listenerCount("orvik:selection-hotkey"), 1);

    // A blank hotkey unregisters it and stops listening.
    WindowAwareSettings blank = settings.read();
    blank.selectionTransformHotkey = "  ";
    settings.write(blank);
    EXPECT_FALSE(flow->hotkeyRegistered());
    EXPECT_EQ(bridge.listenerCount("orvik:selection-hotkey"), 0);
    EXPECT_EQ(bridge.commandNames().last(), "unregister_selection_transform_hotkey");

    // A refused registration is only written to the log.
    bridge.fail("register_selection_transform_hotkey", "Ctrl+Alt+R is taken");
    switchOn("Ctrl+Alt+R");
    ASSERT_TRUE(spin_until([&] { return !diagnostics.isEmpty(); }));
    EXPECT_EQ(diagnostics.last(), "selection-transform hotkey registration failed: Ctrl+Alt+R is taken");
    EXPECT_EQ(bridge.listenerCount("orvik:selection-hotkey"), 0);
}

// Only a "pressed" payload on the selection-hotkey event starts a capture. A blank selection
// restores the saved clipboard and leaves the picker closed.
TEST_F(SelectionRewriteFixture, ABlankSelectionOpensNothingAndPutsTheClipboardBack)
{
    switchOn();
    ASSERT_TRUE(spin_until([&] { return flow->hotkeyRegistered(); }));
    bridge.answer("selection_transform_read_selection", " \n\t");
    bridge.send("orvik:hotkey", "pressed");             // the dictation hotkey is not this one
    bridge.send("orvik:selection-hotkey", "released");  // nor any other payload
    EXPECT_TRUE(bridge.argsOf("selection_transform_snapshot_clipboard").isEmpty());
    bridge.send("orvik:selection-hotkey", "pressed");
    ASSERT_TRUE(spin_until([&] { return !restores().isEmpty(); }));
    EXPECT_EQ(restores().last().value("previous"), "what the user had copied");
    EXPECT_FALSE(flow->isOpen());
    EXPECT_EQ(bridge.commandNames(),
              (QStringList{"register_selection_transform_hotkey", "selection_transform_snapshot_clipboard",
                           "selection_transform_read_selection", "selection_transform_restore_clipboard"}))
        << "the clipboard is saved before the selection is read";
}

// With suggestions off, the window context is never asked for and there is no caption.
TEST_F(SelectionRewriteFixture, SuggestionsOnPutTheAppsRewriteFirstAndOffAskNothing)
{
    bridge.answer("get_active_window_context", kSlackContext);
    switchOn("Ctrl+Shift+J", false);
    ASSERT_TRUE(openPicker());
    EXPECT_EQ(flow->options().first().id, "clean");
    EXPECT_EQ(flow->caption(), std::nullopt);
    EXPECT_TRUE(bridge.argsOf("get_active_window_context").isEmpty());

    switchOn("Ctrl+Shift+J", true);
    ASSERT_TRUE(openPicker());
    EXPECT_EQ(flow->options().first().id, "slack_dm");
    EXPECT_TRUE(flow->options().first().suggested);
    EXPECT_EQ(flow->caption(), "Because you're in Slack");
}

// Paste then restore are the last two commands. The pasted text is the rewrite result, and the
// clipboard gets back what was saved.
TEST_F(SelectionRewriteFixture, ARewriteIsPastedOverTheSelectionAndTheClipboardPutBack)
{
    ASSERT_TRUE(openPicker());
    pickAndWait("clean");
    ASSERT_EQ(flow->error(), std::nullopt);
    ASSERT_TRUE(flow->result());
    EXPECT_FALSE(flow->result()->contains("um")) << flow->result()->toStdString();
    const QStringList names = bridge.commandNames();
    ASSERT_GE(names.size(), 2);
    EXPECT_EQ(names.mid(names.size() - 2),
              (QStringList{"selection_transform_paste", "selection_transform_restore_clipboard"}));
    EXPECT_EQ(bridge.argsOf("selection_transform_paste").last().value("transformed"), *flow->result());
    EXPECT_EQ(restores().last().value("previous"), "what the user had copied");
    EXPECT_EQ(flow->picked(), "clean");
    EXPECT_TRUE(spin_until([&] { return !flow->isOpen(); }, 5s)) << "closes shortly after";
}

// service answers 429. silent is told to hold its answer, and it is released once all cases are
// done.
TEST_F(SelectionRewriteFixture, EachFailureSaysWhatWentWrongInThePicker)
{
    orvik::test::ScriptedService service, silent;
    service.answer("POST /api/desktop/transform", 429, R"({"error":"slow down"})");
    silent.answer("POST /api/desktop/transform", 200, "{}", true);
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString preset;
        QString error;
    };
    const QList<Case> cases = {
        {"not implemented", [] {}, "email", "\"email\" is queued but not yet available on the backend."},
        {"signed out", [this] { sessionToken.clear(); }, "clean", "Log in to rewrite selected text."},
        {"translation without a language", [this] { outputLanguage.clear(); }, "translate",
         "Rewrite failed. Please try again."},
        {"expired session", [this] { sessionToken = "not-a-session"; }, "clean",
         "Session expired or invalid. Please log in again."},
        {"usage limit", [&] { serviceUrl = service.url(); }, "clean",
         "You've reached the usage limit. Please wait a moment and try again."},
        {"no answer in time",
         [&] {
             serviceUrl = silent.url();
             timeLimit = 200ms;
         },
         "clean", "Rewrite failed. Please try again."},
    };
    // Each case resets all four inputs before arranging, so only one input differs per case. A
    // missing translation language and a timeout both end in the generic message. After every
    // failure the picker stays open and nothing is pasted.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sessionToken = QString::fromStdString(token);
        outputLanguage = "English";
        serviceUrl = QString::fromStdString(backend.url());
        timeLimit = RewriteClient::kDefaultTimeLimit;
        c.arrange();
        ASSERT_TRUE(openPicker());
        pickAndWait(c.preset);
        EXPECT_EQ(flow->error(), c.error);
        EXPECT_TRUE(flow->isOpen()) << "another option can be tried";
        EXPECT_TRUE(bridge.argsOf("selection_transform_paste").isEmpty());
    }
    silent.release();
}

// A failed paste gives the generic error but keeps the result, restores the clipboard exactly once
// and leaves the picker open.
TEST_F(SelectionRewriteFixture, AFailedPasteStillPutsTheClipboardBackAndKeepsTheRewrite)
{
    bridge.fail("selection_transform_paste", "no window to paste into");
    ASSERT_TRUE(openPicker());
    pickAndWait("clean");
    EXPECT_EQ(flow->error(), "Rewrite failed. Please try again.");
    EXPECT_TRUE(flow->result());
    EXPECT_EQ(restores().size(), 1);
    EXPECT_EQ(restores().last().value("previous"), "what the user had copied");
    EXPECT_TRUE(flow->isOpen());
}

// 100 selected characters show as 77 plus an ellipsis inside quotes. Clicking an option disables
// it while the rewrite runs. The error adds a hint to try another option, the chosen button stays
// checked and the rewritten text is shown.
TEST_F(SelectionRewriteFixture, ThePickerShowsTheStateAndTakesTheKeyboard)
{
    const orvik::ui::i18n::Translator english;
    RewritePicker picker(
        *flow, english, [](const QString &) { return true; }, nullptr);
    bridge.answer("selection_transform_read_selection", QString(100, u'x'));
    ASSERT_TRUE(openPicker());
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(picker.accessibleName(), "Choose a rewrite option for the selected text");
    EXPECT_EQ(picker.findChild<QLabel *>("selectionPreview")->text(), "“" + QString(77, u'x') + "…”");
    ASSERT_EQ(picker.optionButtons().size(), 15);
    EXPECT_EQ(picker.optionButtons().first()->accessibleName(), "Clean");

    bridge.fail("selection_transform_paste", "no window");
    picker.optionButtons().first()->click();
    EXPECT_FALSE(picker.optionButtons().first()->isEnabled()) << "busy while the rewrite runs";
    ASSERT_TRUE(spin_until([&] { return !flow->busy(); }, 10s));
    auto *error = picker.findChild<QLabel *>("rewriteError");
    EXPECT_EQ(error->text(), "Rewrite failed. Please try again. Try another rewrite option.");
    EXPECT_TRUE(picker.optionButtons().first()->isChecked());
    EXPECT_FALSE(picker.findChild<QLabel *>("rewrittenText")->isHidden());

    // Escape (or ×) closes it, without a restore of its own.
    const qsizetype restored = restores().size();
    picker.reject();
    EXPECT_FALSE(flow->isOpen());
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(restores().size(), restored);
}

// Each language is shot once with the picker open and once after a failed paste. The paste answer
// is reset and the flow closed before the next language, so its round starts from an open picker
// with no error.
TEST_F(SelectionRewriteFixture, ScreenshotsOfThePickerInEnglishAndHebrew)
{
    // ORVIK_SCREENSHOT_DIR comes from the build; mkpath creates it if it is missing.
    const QDir dir(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    bridge.answer("get_active_window_context", kSlackContext);
    bridge.answer("selection_transform_read_selection",
                  "um so I think we should move the launch to next week because the the docs are not ready");
    switchOn("Ctrl+Shift+J", true);
    for (const char *language : {"en", "he"}) {
        const orvik::ui::i18n::Translator texts{QString::fromLatin1(language)};
        QWidget window;
        window.resize(380, 560);
        window.show();
        RewritePicker picker(
            *flow, texts, [](const QString &) { return true; }, &window);
        ASSERT_TRUE(openPicker());
        EXPECT_EQ(picker.layoutDirection(), texts.layoutDirection());
        EXPECT_TRUE(
            picker.grab().save(dir.filePath(QStringLiteral("rewrite-picker-%1.png").arg(QLatin1StringView(language)))));
        bridge.fail("selection_transform_paste", "no window");
        pickAndWait("clean");
        EXPECT_TRUE(picker.grab().save(
            dir.filePath(QStringLiteral("rewrite-picker-error-%1.png").arg(QLatin1StringView(language)))));
        bridge.answer("selection_transform_paste", QJsonValue());
        flow->close();
    }
}

}  // namespace
