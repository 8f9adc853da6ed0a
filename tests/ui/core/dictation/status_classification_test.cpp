// Which status texts become a notice, which an error card, and which
// neither.

#include "tests/support/qt_printers.h"
#include "ui/core/dictation/dictation_error.h"
#include "ui/core/dictation/status_classification.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

// Every case is classified against English texts on Linux.
const i18n::Translator kEnglish(QStringLiteral("en"), HostPlatform::Linux);

TEST(StatusClassification, ClassifiesTheText)
{
    using Kind = StatusOutcome::Kind;
    // Each row gives a status text, its expected kind, the notice expected for notices, and the
    // card variant expected for errors. The upper-case clipboard row expects the same notice as
    // its lower-case form.
    const struct {
        const char *text;
        Kind kind;
        const char *notice;
        ErrorVariant variant;
    } cases[] = {
        // clang-format off
        {"Couldn't type into the active app — copied to clipboard and showing the preview instead.", Kind::Notice,
         "Couldn't type into the active app — copied to clipboard and showing the preview instead.", {}},
        {"Transcribed. Direct paste is not available in this build; copied to clipboard and showing preview.",
         Kind::Notice, "Direct paste isn't available here, so the dictation was copied to the clipboard.", {}},
        {"Transcribed and copied to clipboard.", Kind::Notice, "Copied to clipboard.", {}},
        {"Direct paste isn't available in this Wayland session (the desktop offers no RemoteDesktop portal), so "
         "dictations are copied to the clipboard. Press Ctrl+V to paste.", Kind::Notice,
         "Direct paste isn't available in this Wayland session (the desktop offers no RemoteDesktop portal), so "
         "dictations are copied to the clipboard. Press Ctrl+V to paste.", {}},
        {"Transcribed. COPYING TO CLIPBOARD...", Kind::Notice, "Copied to clipboard.", {}},
        {"The recording was too short.", Kind::ErrorCard, "", ErrorVariant::Transcription},
        {"No speech detected", Kind::ErrorCard, "", ErrorVariant::Transcription},
        {"transcription failed: upstream", Kind::ErrorCard, "", ErrorVariant::Transcription},
        {"Enter a backend URL before recording.", Kind::ErrorCard, "", ErrorVariant::BackendNotReady},
        {"Check backend readiness before recording.", Kind::ErrorCard, "", ErrorVariant::BackendNotReady},
        {"Log in or verify this device before recording. Orvik sends audio only after a device session is active.",
         Kind::ErrorCard, "", ErrorVariant::Blocked},
        {"Verify the current device session token before recording.", Kind::ErrorCard, "", ErrorVariant::Blocked},
        {"Voice typing is blocked for this account", Kind::ErrorCard, "", ErrorVariant::Blocked},
        {"Recording... speak now", Kind::Nothing, "", {}},
        {"Transcribing...", Kind::Nothing, "", {}},
        {"Transcribed and typed into the active app.", Kind::Nothing, "", {}},
        {"Transcribed. Review the preview, then paste or copy when ready.", Kind::Nothing, "", {}},
        // clang-format on
    };
    for (const auto &c : cases) {
        const StatusOutcome outcome = classifyStatus(QString::fromUtf8(c.text), kEnglish);
        EXPECT_EQ(outcome.kind, c.kind) << c.text;
        // The notice is only compared for Notice rows. For the others, it and the row's variant
        // are left unchecked.
        if (c.kind == Kind::Notice) {
            EXPECT_EQ(outcome.notice, QString::fromUtf8(c.notice));
        }
        if (c.kind == Kind::ErrorCard) {
            // An error card carries the original status text as its message and is never marked
            // retryable.
            EXPECT_EQ(outcome.error, (DictationError{c.variant, QString::fromUtf8(c.text), false})) << c.text;
        }
    }
}

// The clipboard-only notices say why in the interface language.
TEST(StatusClassification, ClipboardOnlyNoticesAreShownInTheInterfaceLanguage)
{
    // Russian is the interface language, while the incoming status is the English text.
    const i18n::Translator russian(QStringLiteral("ru"), HostPlatform::Linux);
    for (const char *key : {"status.clipboard_only.no_portal", "status.clipboard_only.declined"}) {
        // The status comes in as the English text for the key, and the notice is expected in the
        // interface language.
        const StatusOutcome outcome = classifyStatus(i18n::englishText(QString::fromLatin1(key)), russian);
        EXPECT_EQ(outcome.kind, StatusOutcome::Kind::Notice) << key;
        EXPECT_EQ(outcome.notice, russian.t(QString::fromLatin1(key))) << key;
        // Requiring a difference from the English means the check can't pass by echoing the input
        // back.
        EXPECT_NE(outcome.notice, i18n::englishText(QString::fromLatin1(key))) << key;
    }
}

}  // namespace
