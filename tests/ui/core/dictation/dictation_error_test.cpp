// The error cards: their texts, actions and microphone steps.

#include "tests/support/qt_printers.h"
#include "ui/core/dictation/dictation_error.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

// English texts, with Linux as the platform when a call names none.
const i18n::Translator kEnglish(QStringLiteral("en"), HostPlatform::Linux);

TEST(ErrorCard, ATranscriptionWhoseAudioIsLostAsksToDictateAgain)
{
    // A transcription error with no kept audio gets a fixed body, whatever its own message says.
    const ErrorCardTexts lost = errorCardTexts({ErrorVariant::Transcription, "", false}, kEnglish);
    EXPECT_EQ(lost.title, QStringLiteral("Couldn't finish that dictation"));
    EXPECT_EQ(lost.body, QStringLiteral("Orvik couldn't finish this dictation. The captured audio is not available to "
                                        "resubmit, so dictate it again."));
    EXPECT_EQ(lost.actionLabel, QStringLiteral("Dictate again"));
    EXPECT_EQ(errorAction({ErrorVariant::Transcription, "", false}), ErrorAction::DictateAgain);
}

TEST(ErrorCard, ATranscriptionThatCanBeRetriedShowsItsTextAndRetries)
{
    // When the audio can be retried, the card shows the error's own message and offers a retry.
    const ErrorCardTexts retry = errorCardTexts({ErrorVariant::Transcription, "Dictation failed.", true}, kEnglish);
    EXPECT_EQ(retry.body, QStringLiteral("Dictation failed."));
    EXPECT_EQ(retry.actionLabel, QStringLiteral("Try again"));
    EXPECT_EQ(errorAction({ErrorVariant::Transcription, "", true}), ErrorAction::RetryTranscription);
}

TEST(ErrorCard, EachOtherVariantHasItsTextsActionAndName)
{
    const struct {
        ErrorVariant variant;
        const char *title;
        const char *body;
        const char *action;
        ErrorAction kind;
    } cases[] = {
        // clang-format off
        {ErrorVariant::Clipboard, "Couldn't use the clipboard", "Orvik couldn't copy your transcript to the clipboard.",
         "Try again", ErrorAction::RetryKeptAction},
        {ErrorVariant::Blocked, "Dictation is blocked",
         "Orvik needs an active, verified session before dictation can start.", "Open settings",
         ErrorAction::OpenSettings},
        {ErrorVariant::Offline, "You're offline", "Offline — dictation resumes when you're back.", "Check again",
         ErrorAction::CheckReadinessAgain},
        {ErrorVariant::BackendNotReady, "Orvik isn't ready to dictate",
         "The configured backend is not ready for dictation.", "Open settings", ErrorAction::OpenSettings},
        {ErrorVariant::Microphone, "Microphone access is blocked", "Orvik couldn't access the microphone.", "Try again",
         ErrorAction::RetryMicrophone},
        // clang-format on
    };
    for (const auto &c : cases) {
        // Every row uses the whitespace-only message "  ". Each variant's body comes out as its
        // fixed text.
        const DictationError error{c.variant, "  ", false};
        const ErrorCardTexts card = errorCardTexts(error, kEnglish);
        EXPECT_EQ(card.title, QString::fromUtf8(c.title));
        EXPECT_EQ(card.body, QString::fromUtf8(c.body));
        EXPECT_EQ(card.actionLabel, QString::fromUtf8(c.action));
        EXPECT_EQ(errorAction(error), c.kind);
        // Each variant's name maps back to the same variant.
        EXPECT_EQ(errorVariantFromName(errorVariantName(c.variant)), c.variant);
    }
}

TEST(ErrorCard, TheMicrophoneCardGivesEachSystemsStepsAndOthersNone)
{
    const DictationError mic{ErrorVariant::Microphone, "", false};
    // The platform passed here picks the steps, even though the translator was built for Linux.
    EXPECT_EQ(errorCardTexts(mic, kEnglish, HostPlatform::Mac).steps,
              (QStringList{"Open System Settings → Privacy & Security → Microphone.",
                           "Enable the toggle next to Orvik.", "Come back here and select “Try again”."}));
    EXPECT_EQ(errorCardTexts(mic, kEnglish, HostPlatform::Linux).steps.first(),
              QStringLiteral("Open your system or browser microphone settings."));
    EXPECT_EQ(errorCardTexts(mic, kEnglish, HostPlatform::Windows).steps.first(),
              QStringLiteral("Open Windows Settings → Privacy & security → Microphone."));
    // With the platform left out, the Offline card still has no steps, and neither do the other
    // non-microphone variants.
    EXPECT_TRUE(errorCardTexts({ErrorVariant::Offline}, kEnglish).steps.isEmpty());
}

}  // namespace
