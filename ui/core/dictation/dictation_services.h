#pragma once
// The dictation engine's real services and contexts, built from the saved
// settings: shared by the main window and orvik-cli so both dictate the
// same way.

#include "ui/core/audio/file_audio_stream.h"
#include "ui/core/audio/microphone_selector.h"
#include "ui/core/dictation/dictation_engine.h"
#include "ui/core/service/fallback_transcription.h"
#include "ui/core/settings/settings.h"
#include "ui/i18n/translator.h"

#include <QNetworkAccessManager>

namespace orvik::ui {

// Where dictation audio comes from: the microphone, or a recording played
// as if it were spoken (developer builds, end-to-end runs, orvik-cli).
struct AudioInput {
    QString recordingPath;  // empty: the microphone
    FileAudioStream::Pace pace = FileAudioStream::Pace::RealTime;
    // The microphone's id, this input and no other; empty: the user's
    // choice (`microphones`), else the default input.
    QString deviceId;
    MicrophoneSelector *microphones = nullptr;
    // Opened only to warm the input up or to check it: it does not follow
    // the choice nor announce a fallback.
    bool probe = false;

    // ORVIK_MICROPHONE_FILE names a recording to use instead of the
    // microphone; ORVIK_AUDIO_INPUT a microphone by id.
    static AudioInput fromEnvironment();
};

// Opens the chosen input. `opened` (optional) sees each stream as it is
// created, so that a caller can follow the end of a recording.
std::function<std::expected<std::unique_ptr<AudioStream>, QString>()>
audioInputOpener(AudioInput input, std::function<void(AudioStream &)> opened = {});

// Uploads through the native layer when `bridge` is set, else through the
// fallback client on `network`. `texts` is asked for the interface language
// at each upload, so a language switch reaches the next error text.
DictationServices dictationServices(bridge::Bridge *bridge, QNetworkAccessManager &network,
                                    std::function<i18n::Translator()> texts, ClipboardWriter clipboard,
                                    AudioInput input, std::function<void(AudioStream &)> opened = {});

DictationStartContext dictationStartContext(const DesktopSettings &settings, const QStringList &dictionaryTerms);
DictationStopContext dictationStopContext(const DesktopSettings &settings, Translate translate);

}  // namespace orvik::ui
