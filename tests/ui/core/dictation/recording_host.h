/*
 * Implements the DictationHost interface with fixed answers and counters, so an engine can be
 * driven with a host in place of the main window. Status, diagnostic, partial, permission and
 * error calls are appended to lists. Start and end calls toggle `active`, and stops are counted.
 * The query methods return the public fields, so a test can set `behavior` or `streaming` before a
 * run. `onRequestStop` lets a test react inside requestStop().
 */
#pragma once
// A dictation host that records what the engine tells the main window and
// stands in for it in engine tests.

#include "ui/core/dictation/dictation_engine.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>

namespace orvik::test {

struct RecordingHost final : ui::DictationHost {
    bool active = false;
    QString behavior = QStringLiteral("toggle");
    bool streaming = false;
    QStringList statuses, diagnostics, partials, permissions;
    QList<QPair<QString, QString>> errors;
    int noResults = 0, ended = 0, stopsRequested = 0, stopped = 0;
    std::function<void()> onRequestStop;

    // Reports a native layer as present, while runCommand below ignores every command it receives.
    bool hasNativeLayer() const override { return true; }
    void runCommand(const QString &, const QJsonObject &) override {}
    void setStatus(const QString &t) override { statuses << t; }
    void appendDiagnostic(const QString &l) override { diagnostics << l; }
    void onNoResult() override { ++noResults; }
    void onError(const QString &e, const QString &k) override { errors.append({e, k}); }
    void onPartial(const QString &t) override { partials << t; }
    void onMicrophonePermission(const QString &s) override { permissions << s; }
    void resetTranscriptForNewSession() override {}
    // The start timestamp is dropped; only the active flag is kept.
    void onRecordingStarted(qint64) override { active = true; }
    void markRecordingStopped() override { ++stopped; }
    void onRecordingEnded() override
    {
        active = false;
        ++ended;
    }
    void recordChunkTiming(const std::optional<QJsonObject> &, const QString &) override {}
    bool isRecordingActive() const override { return active; }
    // The count is raised before the hook runs. A hook that stops the engine synchronously
    // therefore already sees `stopsRequested` incremented.
    void requestStop() override
    {
        ++stopsRequested;
        if (onRequestStop)
            onRequestStop();
    }
    // These three answer from the fields above, except the sensitivity, which is always "medium".
    bool streamingTranscription() const override { return streaming; }
    QString hotkeyBehavior() const override { return behavior; }
    QString silenceSensitivity() const override { return QStringLiteral("medium"); }
};

}  // namespace orvik::test
