/*
 * Drives the asynchronous deliver step against a FakeBridge, which plays the native layer, and a
 * RecordingTarget, which plays the main window, blocking on the coroutine with QCoro::waitFor.
 * Each test checks which bridge commands were sent and with what text. It also checks the ordered
 * events the target saw, what reached its clipboard, and whether kCompletedTestRecording was
 * written to storage. run() fixes the platform to Linux and gives a throwaway owner object. The
 * last test supplies its own owner and destroys it mid-paste, to show nothing more reaches the
 * target afterwards.
 */
#include "tests/support/fake_bridge.h"
#include "tests/support/qt_printers.h"
#include "ui/core/base/storage_keys.h"
#include "ui/core/dictation/delivery.h"
#include "ui/i18n/translator.h"

#include <gtest/gtest.h>

#include <QCoroTask>

using namespace orvik::ui;
using orvik::test::FakeBridge;

namespace {

// Records what delivery asks of the main window.
class RecordingTarget : public DeliveryTarget {
public:
    // Setting clipboardWorks to false makes writeClipboard report failure. events keeps every call
    // in order, so tests can compare whole sequences.
    bool clipboardWorks = true;
    QStringList events;  // in order
    QString clipboard;
    std::optional<DictationError> error;
    std::function<void()> retry;

    // Appending a period marks post-processed text: every expected "hello world." proves the
    // bridge and clipboard got the text only after postProcess.
    QString postProcess(const QString &text) override { return text + QStringLiteral("."); }
    void commitDictation(const QString &text) override { events << "commit:" + text; }
    void keepResultDetails(const DictationResult &result) override { events << "details:" + result.warnings.join(','); }
    bool writeClipboard(const QString &text) override
    {
        events << "clipboard:" + text;
        if (clipboardWorks)
            clipboard = text;
        return clipboardWorks;
    }
    void setStatus(const QString &text) override { events << "status:" + text; }
    // Starts at 1, so the first takeClipboardOnlyNotice returns true and every later one false.
    // Reusing one target across runs therefore shows the explanatory notice only once.
    int noticesLeft = 1;
    bool takeClipboardOnlyNotice() override { return noticesLeft-- > 0; }
    // The retry callback is kept so a test can call it later, as the clipboard-failure test does.
    void showError(const DictationError &e, std::function<void()> r) override
    {
        events << "error";
        error = e;
        retry = std::move(r);
    }
};

DictationResult result(bool copied = false)
{
    DictationResult r;
    r.text = "hello world";
    r.copied = copied;
    r.warnings = {"w1"};
    return r;
}

QString run(FakeBridge *bridge, const QString &behavior, RecordingTarget &target, DictationResult r,
            Storage *storage = nullptr)
{
    const DeliveryContext context{
        .bridge = bridge, .pasteBehavior = behavior, .localStorage = storage, .platform = HostPlatform::Linux};
    // The owner outlives waitFor here, so delivery always finds it alive; only the last test
    // destroys one mid-delivery.
    QObject owner;
    return QCoro::waitFor(deliver(std::move(r), context, target, &owner));
}

TEST(Deliver, PastesDirectly)
{
    FakeBridge bridge;
    RecordingTarget target;
    MemoryStorage storage;
    // deliver resolves to the post-processed text, which is also what reaches the paste command.
    EXPECT_EQ(run(&bridge, "direct", target, result(), &storage), QStringLiteral("hello world."));
    EXPECT_EQ(bridge.commandNames(), QStringList{"paste_into_active_window"});
    EXPECT_EQ(bridge.argsOf("paste_into_active_window").first().value("text").toString(),
              QStringLiteral("hello world."));
    EXPECT_EQ(target.events,
              (QStringList{"commit:hello world.", "details:w1", "status:Transcribed and typed into the active app."}));
    // A successful delivery writes "1" under this key.
    EXPECT_EQ(storage.getItem(keys::kCompletedTestRecording), QStringLiteral("1"));
}

TEST(Deliver, FailedPasteFallsBackToClipboardAndPreview)
{
    FakeBridge bridge;
    bridge.fail("paste_into_active_window", "could not send keystroke");
    RecordingTarget target;
    run(&bridge, "direct", target, result());
    // After the paste fails, the preview window is the only extra command: the fallback's
    // clipboard copy goes through the target, not the bridge.
    EXPECT_EQ(bridge.commandNames(), (QStringList{"paste_into_active_window", "orvik_show_preview_window"}));
    EXPECT_EQ(bridge.argsOf("orvik_show_preview_window").first().value("text").toString(),
              QStringLiteral("hello world."));
    EXPECT_EQ(target.clipboard, QStringLiteral("hello world."));
    EXPECT_EQ(target.events.last(),
              QStringLiteral("status:Couldn't type into the active app — copied to clipboard and showing the preview "
                             "instead."));
}

// Where no keystroke can reach the window in front, the native layer has
// left the text on the clipboard: the first dictation says why, later ones
// just say it was copied, and no preview opens.
TEST(Deliver, AClipboardOnlySessionSaysWhyOnceThenJustCopies)
{
    const struct {
        const char *error;
        const char *notice;
    } cases[] = {
        {"could not initialise input synthesiser: direct paste is not available: this Wayland session offers no "
         "RemoteDesktop portal to send the paste keystroke",
         "status.clipboard_only.no_portal"},
        {"could not initialise input synthesiser: direct paste is not available: the remote keyboard was declined in "
         "the desktop's dialog (the request was declined in the desktop's dialog)",
         "status.clipboard_only.declined"},
    };
    for (const auto &c : cases) {
        FakeBridge bridge;
        bridge.fail("paste_into_active_window", QString::fromUtf8(c.error));
        RecordingTarget target;
        // Both runs share one bridge and one target. The paste fails both times, but the notice
        // counter is spent by the first run. The expected events show no preview command and no
        // error in either run.
        run(&bridge, "direct", target, result());
        run(&bridge, "direct", target, result());
        EXPECT_EQ(bridge.commandNames(), (QStringList{"paste_into_active_window", "paste_into_active_window"}))
            << c.notice;
        EXPECT_EQ(target.events,
                  (QStringList{"commit:hello world.", "details:w1",
                               "status:" + i18n::englishText(QString::fromLatin1(c.notice)), "commit:hello world.",
                               "details:w1", "status:Transcribed and copied to clipboard."}))
            << c.notice;
    }
}

TEST(Deliver, ClipboardAndPreviewBehaviours)
{
    {
        // The transcription step already copied: no second copy.
        FakeBridge bridge;
        RecordingTarget target;
        // With copied true, neither the bridge nor the target's clipboard is touched; only the
        // status reports the copy.
        run(&bridge, "clipboard", target, result(true));
        EXPECT_TRUE(bridge.calls().isEmpty());
        EXPECT_TRUE(target.clipboard.isEmpty());
        EXPECT_EQ(target.events.last(), QStringLiteral("status:Transcribed and copied to clipboard."));
    }
    {
        FakeBridge bridge;
        RecordingTarget target;
        run(&bridge, "clipboard", target, result(false));
        EXPECT_EQ(target.clipboard, QStringLiteral("hello world."));
        EXPECT_EQ(target.events.last(), QStringLiteral("status:Transcribed. Copying to clipboard..."));
    }
    {
        FakeBridge bridge;
        // A failing preview command produces no showError, and the normal preview status is still
        // the last event.
        bridge.fail("orvik_show_preview_window", "no window");  // not reported
        RecordingTarget target;
        run(&bridge, "preview", target, result());
        EXPECT_EQ(bridge.commandNames(), QStringList{"orvik_show_preview_window"});
        EXPECT_FALSE(target.error);
        EXPECT_EQ(target.events.last(),
                  QStringLiteral("status:Transcribed. Review the preview, then paste or copy when ready."));
    }
    {
        // Without a native layer: no paste, the text is copied and stays in the card.
        RecordingTarget target;
        // A null bridge is treated as direct paste being unavailable: the text goes to the
        // clipboard with the unavailable-paste status.
        run(nullptr, "direct", target, result());
        EXPECT_EQ(target.clipboard, QStringLiteral("hello world."));
        EXPECT_TRUE(target.events.last().startsWith("status:Transcribed. Direct paste is not available"));
    }
}

TEST(Deliver, ClipboardFailureShowsTheCardWhoseActionCopiesAgain)
{
    FakeBridge bridge;
    RecordingTarget target;
    // A failed clipboard write ends in showError rather than a status line. The
    // completed-recording flag is still written.
    target.clipboardWorks = false;
    MemoryStorage storage;
    run(&bridge, "clipboard", target, result(), &storage);
    ASSERT_TRUE(target.error);
    EXPECT_EQ(*target.error,
              (DictationError{ErrorVariant::Clipboard,
                              "Orvik couldn't access the clipboard. Check your system's clipboard permissions and try "
                              "again.",
                              false}));
    EXPECT_FALSE(target.events.last().startsWith("status:"));
    EXPECT_EQ(storage.getItem(keys::kCompletedTestRecording), QStringLiteral("1"));

    target.clipboardWorks = true;
    // The stored retry writes the same post-processed text again, so it succeeds once the
    // clipboard works.
    target.retry();
    EXPECT_EQ(target.clipboard, QStringLiteral("hello world."));
}

TEST(Deliver, AnOwnerGoneDuringThePasteLeavesTheTargetAlone)
{
    FakeBridge bridge;
    auto owner = std::make_unique<QObject>();
    // Destroying the owner inside the paste handler means only the commit, which happens before
    // the paste, reaches the target. deliver still returns the text and still writes the storage
    // flag.
    bridge.on("paste_into_active_window", [&](const QJsonObject &) -> orvik::bridge::Result {
        owner.reset();  // the main window's view is rebuilt while the paste runs
        return QJsonValue();
    });
    RecordingTarget target;
    MemoryStorage storage;
    const DeliveryContext context{
        .bridge = &bridge, .pasteBehavior = "direct", .localStorage = &storage, .platform = HostPlatform::Linux};
    EXPECT_EQ(QCoro::waitFor(deliver(result(), context, target, owner.get())), QStringLiteral("hello world."));
    EXPECT_EQ(target.events, QStringList{"commit:hello world."}) << "nothing after the paste reaches the target";
    EXPECT_EQ(storage.getItem(keys::kCompletedTestRecording), QStringLiteral("1"));
}

TEST(Deliver, PrivacyNote)
{
    // A note is produced only for retention policy "none" together with an in-memory duration. The
    // double 1234.0 is printed as a whole 1234 ms.
    const QJsonObject receipt{{"audioRetentionPolicy", "none"}, {"audioInMemoryMs", 1234.0}};
    EXPECT_EQ(privacyNote(receipt), QStringLiteral("Audio discarded after 1234 ms"));
    EXPECT_EQ(privacyNote(QJsonObject{{"audioRetentionPolicy", "30d"}, {"audioInMemoryMs", 5.0}}), std::nullopt);
    EXPECT_EQ(privacyNote(QJsonObject{{"audioRetentionPolicy", "none"}}), std::nullopt);
    EXPECT_EQ(privacyNote(std::nullopt), std::nullopt);
}

}  // namespace
