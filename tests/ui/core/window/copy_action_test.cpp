// Copying the card's transcript: the notice, the clipboard card, and a
// blank transcript that is not copied.

#include "ui/core/window/copy_action.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

// A clipboard that notes every text it is given and takes it or not.
struct Clipboard {
    QStringList written;
    bool works = true;
    std::function<bool(const QString &)> writer()
    {
        // The comma operator records the text first and then returns works, so even a failing
        // clipboard sees every attempt.
        return [this](const QString &text) { return written << text, works; };
    }
};

// One English translator is shared by every case, so each expected notice and error is the English
// text.
const orvik::ui::i18n::Translator kEnglish(QStringLiteral("en"));

TEST(CopyTranscript, CopyingGivesTheCopiedNotice)
{
    Clipboard clipboard;
    auto outcome = copyTranscript(QStringLiteral("hello"), CopyKind::Copy, clipboard.writer(), kEnglish);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->notice, QStringLiteral("Copied to clipboard."));
    EXPECT_FALSE(outcome->error);
    EXPECT_EQ(clipboard.written, QStringList{QStringLiteral("hello")});
}

TEST(CopyTranscript, CopyingToInsertSaysWhereToPasteIt)
{
    Clipboard clipboard;
    auto outcome = copyTranscript(QStringLiteral("hello"), CopyKind::CopyToInsert, clipboard.writer(), kEnglish);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->notice, QStringLiteral("Copied to clipboard — paste it where you need it."));
    EXPECT_EQ(clipboard.written, QStringList{QStringLiteral("hello")});
}

TEST(CopyTranscript, AFailedWriteGivesTheClipboardCardThatRetriesTheCopy)
{
    // The designated initializer leaves written empty and makes every write report failure.
    Clipboard clipboard{.works = false};
    auto outcome =
        copyTranscript(QStringLiteral("hello"), CopyKind::Copy, clipboard.writer(), kEnglish, HostPlatform::Windows);
    // A failed write gives an outcome that carries an error and no notice; the platform argument
    // is what puts Windows into the error's text.
    ASSERT_TRUE(outcome && outcome->error);
    EXPECT_FALSE(outcome->notice);
    EXPECT_EQ(*outcome->error,
              (DictationError{ErrorVariant::Clipboard,
                              QStringLiteral("Orvik couldn't access the clipboard. Check Windows permissions and try "
                                             "again."),
                              false}));
    // The clipboard card's action repeats the kept copy rather than starting anything new.
    EXPECT_EQ(errorAction(*outcome->error), ErrorAction::RetryKeptAction);
    // The text was still offered to the clipboard exactly once, even though that write failed.
    EXPECT_EQ(clipboard.written, QStringList{QStringLiteral("hello")});
}

TEST(CopyTranscript, ABlankTranscriptIsNotCopied)
{
    Clipboard clipboard;
    // Whitespace-only text gives no outcome at all, and the writer is never called.
    EXPECT_FALSE(copyTranscript(QStringLiteral("  "), CopyKind::Copy, clipboard.writer(), kEnglish));
    EXPECT_TRUE(clipboard.written.isEmpty());
}

}  // namespace
