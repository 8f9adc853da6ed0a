#pragma once
// A real local backend with the offline recogniser, a signed-in device and a
// spoken sentence: what the end-to-end dictation runs share.

#include "backend_fixture.h"
#include "test_audio.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvik::test {

inline constexpr char kSpokenSentence[] = "please send the quarterly report to the marketing team by friday";

class SpeakingBackend {
public:
    // Fails the current test when the recogniser cannot load.
    SpeakingBackend();

    QString url() const { return QString::fromStdString(backend_->url()); }
    const QString &token() const { return token_; }
    // The sentence as a 16 kHz WAV file's bytes, or nothing without flite.
    const std::optional<std::string> &speech() const { return speech_; }
    // Writes the speech to a file in `dir` and returns its path.
    QString writeSpeech(const QString &dir) const;
    // Whether the backend has answered a request, as its log line says
    // ("GET /api/auth/session 200").
    bool served(const std::string &logLine) const;
    backend::testing::LocalBackend &local() { return *backend_; }

private:
    std::unique_ptr<backend::testing::LocalBackend> backend_;
    QString token_;
    std::optional<std::string> speech_;
};

// What each program recording from the sound server has not read yet, one
// entry per open recording stream; nothing when pactl cannot tell.
using MicrophoneReaders = std::vector<std::chrono::microseconds>;
std::optional<MicrophoneReaders> microphoneReaders();

// How many of the sentence's key words `text` holds, in any letter case.
int keyWordsFound(const QString &text);
inline constexpr int kKeyWords = 6;

}  // namespace orvik::test
