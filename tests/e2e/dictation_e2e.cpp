/*
 * Shared helpers for the end-to-end dictation tests: a local backend built on the pocketsphinx
 * recogniser with one signed-in device, and the key sentence rendered as WAV bytes. Around it sit
 * a way to drop those bytes into a file, a check against the backend's request log, a count of
 * pactl's recording streams, and a count of the sentence's key words in a transcript. The
 * constructor has to have loaded the recogniser before url, served or local are used, since they
 * all dereference the backend pointer it sets.
 */
#include "dictation_e2e.h"

#include "backend/pocketsphinx_recognizer.h"

#include <QFile>
#include <QProcess>

#include <algorithm>

#include <gtest/gtest.h>

namespace orvik::test {

SpeakingBackend::SpeakingBackend()
{
    auto recognizer = backend::make_pocketsphinx_recognizer(ORVIK_POCKETSPHINX_MODEL_DIR);
    EXPECT_TRUE(recognizer) << recognizer.error();
    // Returning here leaves the backend unset, the token empty and the speech absent; the EXPECT
    // above has already failed the test.
    if (!recognizer)
        return;
    backend_ = std::make_unique<backend::testing::LocalBackend>(backend::BackendOptions{}, std::move(*recognizer));
    token_ = QString::fromStdString(backend_->sign_in("ana@example.com", "End-to-end PC"));
    speech_ = backend::testing::spoken_wav(kSpokenSentence);
}

QString SpeakingBackend::writeSpeech(const QString &dir) const
{
    const QString path = dir + QStringLiteral("/speech.wav");
    QFile file(path);
    // With no speech (flite missing) or a file that cannot be opened, nothing is written, but the
    // path is still returned.
    if (speech_ && file.open(QIODevice::WriteOnly))
        file.write(speech_->data(), static_cast<qint64>(speech_->size()));
    return path;
}

bool SpeakingBackend::served(const std::string &logLine) const
{
    const std::vector<std::string> lines = backend_->log_lines();
    // The log line must match a whole entry exactly; a request line that is only part of an entry
    // does not count.
    return std::find(lines.begin(), lines.end(), logLine) != lines.end();
}

std::optional<MicrophoneReaders> microphoneReaders()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("source-outputs")});
    if (!pactl.waitForFinished(30'000) || pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0)
        return std::nullopt;
    MicrophoneReaders readers;
    for (const QByteArray &line : pactl.readAllStandardOutput().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // Each "Source Output #" header opens a new stream at zero until its "Buffer Latency:"
        // line arrives; "Buffer Latency: 1234 usec" splits into three fields, and the third gives
        // 1234 µs.
        if (trimmed.startsWith("Source Output #"))
            readers.emplace_back(0);
        else if (trimmed.startsWith("Buffer Latency:") && !readers.empty())
            readers.back() = std::chrono::microseconds(trimmed.split(' ').value(2).toLongLong());
    }
    return readers;
}

int keyWordsFound(const QString &text)
{
    const QString lower = text.toLower();
    int found = 0;
    // Each word counts at most once, so the result runs from 0 to kKeyWords; a substring match
    // also counts "reports" or "teams".
    for (const char *word : {"send", "quarterly", "report", "marketing", "team", "friday"})
        found += lower.contains(QLatin1StringView(word));
    return found;
}

}  // namespace orvik::test
