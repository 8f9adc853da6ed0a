// The selection rewrite steps on fake facilities: read-back of the copied
// selection, snapshot, and a restore that waits for the paste target and
// puts every clipboard format back.

#include "tests/src/text/text_fixture.h"

using namespace orvik;

namespace {

// The copy keystroke logs the same entries as the paste keystroke, with c in place of v.
const QStringList kCopyKeys = {"create synthesiser", "press shortcut modifier", "click c", "release shortcut modifier"};

class SelectionTest : public test::TextCommandsTest {
protected:
    // The application in front copies `selection` when it sees the shortcut.
    void application_copies(std::optional<QString> selection)
    {
        // The fake calls this for each clicked key. Only c with a selection fills the clipboard;
        // with nullopt nothing is written, so the clipboard stays as the command emptied it.
        input_->on_click = [this, selection](char32_t key) {
            if (key == U'c' && selection)
                clipboard().set_content({{{QStringLiteral("text/plain"), selection->toUtf8()}}});
        };
    }
};

TEST_F(SelectionTest, ReadSelectionCopiesAndReadsUntilTheCopyArrives)
{
    struct Case {
        const char *name;
        std::optional<QString> copied;
        QString expected;
    } cases[] = {
        {"keeps surrounding blanks", QStringLiteral("  brave new  "), QStringLiteral("  brave new  ")},
        {"nothing selected gives the empty text", std::nullopt, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The clipboard is seeded with "old" so that a stale read would show; the command empties
        // it first, so "old" is never returned.
        clipboard().set_content({{{QStringLiteral("text/plain"), QByteArray("old")}}});
        application_copies(c.copied);
        log_->clear();

        auto result = invoke("selection_transform_read_selection");

        ASSERT_TRUE(result) << qPrintable(result.error());
        EXPECT_EQ(result->toString(), c.expected);
        // A copy is read as soon as it is there; with nothing selected the
        // emptied clipboard is read again for a while.
        QStringList expected = QStringList{"clipboard write \"\""} + kCopyKeys;
        // A copy that arrives is read after one 10 ms wait. With nothing copied the command reads
        // 30 times, 300 ms of recorded waits, and then answers the empty text as a success rather
        // than an error.
        for (int read = 0; read < (c.copied ? 1 : 30); ++read)
            expected << "wait 10 ms"
                     << "clipboard read";
        EXPECT_EQ(log(), expected);
    }
}

TEST_F(SelectionTest, ReadSelectionFailures)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString expected;
    } cases[] = {
        {"clipboard cannot be emptied", [&] { clipboard().fail_writes_with(QStringLiteral("busy")); },
         QStringLiteral("could not clear clipboard before copy: busy")},
        {"no synthesiser", [&] { input_->failures.create = QStringLiteral("no display"); },
         QStringLiteral("could not initialise input synthesiser: no display")},
        {"modifier refused", [&] { input_->failures.press = QStringLiteral("denied"); },
         QStringLiteral("press modifier failed: denied")},
        {"c refused", [&] { input_->failures.click = QStringLiteral("no key"); },
         QStringLiteral("press c failed: no key")},
        {"release refused", [&] { input_->failures.release = QStringLiteral("stuck"); },
         QStringLiteral("release modifier failed: stuck")},
        {"copy task throws", [&] { input_->failures.create_throws = true; },
         QStringLiteral("copy task join failed: the task failed: synthesiser crashed")},
        {"clipboard unreadable after the copy", [&] { clipboard().fail_reads_with(QStringLiteral("owner vanished")); },
         QStringLiteral("could not read selection from clipboard: owner vanished")},
    };
    // The cases share one fixture, so every failure is cleared before each arrange sets its own
    // single failure.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clipboard().fail_writes_with({});
        clipboard().fail_reads_with({});
        input_->failures = {};
        // A throwing create surfaces wrapped twice, by the task and by the join; a read failure
        // shows only after the copy keystroke, because writes still succeed.
        c.arrange();

        auto result = invoke("selection_transform_read_selection");

        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.expected);
    }
}

TEST_F(SelectionTest, SnapshotReturnsTheClipboardsText)
{
    clipboard().set_content({{{QStringLiteral("text/plain"), QByteArray(" kept ")}}});
    auto snapshot = invoke("selection_transform_snapshot_clipboard");
    ASSERT_TRUE(snapshot) << qPrintable(snapshot.error());
    // Surrounding blanks survive the snapshot; the text is not trimmed.
    EXPECT_EQ(snapshot->toString(), QStringLiteral(" kept "));
}

TEST_F(SelectionTest, SnapshotReportsAReadFailure)
{
    clipboard().fail_reads_with(QStringLiteral("no owner"));
    auto snapshot = invoke("selection_transform_snapshot_clipboard");
    ASSERT_FALSE(snapshot);
    EXPECT_EQ(snapshot.error(), QStringLiteral("could not read clipboard: no owner"));
}

TEST_F(SelectionTest, RestoreWithoutPreviousDoesNothing)
{
    clipboard().set_content({{{QStringLiteral("text/plain"), QByteArray("replacement")}}});
    // A missing "previous" and an explicit null are treated alike: the command neither waits nor
    // writes.
    for (const QJsonObject &args : {QJsonObject{}, QJsonObject{{"previous", QJsonValue::Null}}}) {
        log_->clear();
        auto result = invoke("selection_transform_restore_clipboard", args);
        ASSERT_TRUE(result) << qPrintable(result.error());
        EXPECT_EQ(log(), QStringList{}) << "no wait, no write";
        EXPECT_EQ(clipboard().text(), QStringLiteral("replacement"));
    }
}

// The caller hands back only the snapshot's text, yet all formats come back. The command therefore
// keeps the full snapshot and writes it whole when the text matches; a different text is written
// as plain text alone.
TEST_F(SelectionTest, RestorePutsEveryFormatOfTheSnapshotBack)
{
    const platform::ClipboardContent rich{{
        {QStringLiteral("text/plain"), QByteArray("Quarterly plan")},
        {QStringLiteral("text/html"), QByteArray("<b>Quarterly</b> plan")},
        {QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\n-pixels", 15)},
    }};
    const platform::ClipboardContent image_only{{{QStringLiteral("image/png"), QByteArray("\x89PNG-only", 9)}}};
    struct Case {
        const char *name;
        platform::ClipboardContent before;
        std::optional<QString> previous_override;  // what the caller hands back instead of the snapshot
        platform::ClipboardContent expected;
    } cases[] = {
        {"text, rich text and an image", rich, std::nullopt, rich},
        {"an image without text", image_only, std::nullopt, image_only},
        {"a different text than the snapshot's is written as text",
         rich,
         QStringLiteral("other"),
         {{{QStringLiteral("text/plain"), QByteArray("other")}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clipboard().set_content(c.before);
        auto snapshot = invoke("selection_transform_snapshot_clipboard");
        ASSERT_TRUE(snapshot) << qPrintable(snapshot.error());
        // The paste replaces the clipboard with "Rewritten" between snapshot and restore, as a
        // rewrite does.
        ASSERT_TRUE(invoke("selection_transform_paste", {{"transformed", "Rewritten"}}));
        log_->clear();

        auto restored = invoke("selection_transform_restore_clipboard",
                               {{"previous", c.previous_override.value_or(snapshot->toString())}});

        ASSERT_TRUE(restored) << qPrintable(restored.error());
        EXPECT_EQ(clipboard().content(), c.expected);
        // Restore first waits a fixed 150 ms, then waits until the paste target has taken the
        // content; only these first two entries are pinned.
        EXPECT_EQ(log().mid(0, 2), (QStringList{"wait 150 ms", "clipboard await taken"}));
    }
}

// hold_content keeps the fake from reporting the content as taken. The restore runs
// asynchronously, so the test can see it parked in the await, with no result yet and "Rewritten"
// still on the clipboard. Once take_content is called, the restore finishes and writes "Old".
TEST_F(SelectionTest, RestoreWaitsUntilThePasteTargetFetchedTheReplacement)
{
    ASSERT_TRUE(invoke("selection_transform_paste", {{"transformed", "Rewritten"}}));
    clipboard().hold_content();  // the target has not asked for the content yet
    std::optional<bridge::Result> restored;
    bridge_.invoke(QStringLiteral("selection_transform_restore_clipboard"), {{"previous", "Old"}},
                   [&](bridge::Result r) { restored = std::move(r); });
    ASSERT_TRUE(test::spin_until([&] { return log().contains("clipboard await taken"); }));
    EXPECT_FALSE(restored.has_value());
    EXPECT_EQ(clipboard().text(), QStringLiteral("Rewritten"));

    clipboard().take_content();
    ASSERT_TRUE(test::spin_until([&] { return restored.has_value(); }));
    ASSERT_TRUE(*restored);
    EXPECT_EQ(clipboard().text(), QStringLiteral("Old"));
}

TEST_F(SelectionTest, RestoreReportsAFailedWrite)
{
    clipboard().fail_writes_with(QStringLiteral("refused"));
    // An empty previous text still counts as something to restore, so the write is attempted and
    // its failure is reported with the restore prefix.
    auto result = invoke("selection_transform_restore_clipboard", {{"previous", ""}});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), QStringLiteral("could not restore clipboard: refused"));
}

}  // namespace
