/*
 * Records every signal a DictationEngine emits into plain fields, so tests can check results,
 * counts and order without a main window. The constructor connects one lambda per signal. Each
 * lambda adds a name to `sequence` and then stores the payload or bumps a counter. The diagnostic
 * lambda only stores its line, so diagnostics never enter `sequence`. Every connection uses the
 * private `context_` object as its receiver, which ties the recording to the log's lifetime rather
 * than the engine's.
 */
#pragma once
// Records what a dictation engine announces, for tests that drive it
// without a main window.

#include "ui/core/dictation/dictation_engine.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>

#include <vector>

namespace orvik::test {

// `active` follows recordingStarted and recordingEnded. For example, EngineFixture reads it to see
// that the engine is still busy while an upload is pending.
struct EngineLog {
    bool active = false;  // between recordingStarted and recordingEnded
    QStringList statuses, diagnostics, partials, permissions;
    QList<QPair<QString, QString>> errors;  // error, kind
    std::vector<ui::DictationResult> results;
    int noResults = 0, ended = 0, stopsRequested = 0, stopped = 0;
    QStringList sequence;  // every announcement but the diagnostics, in order

    explicit EngineLog(ui::DictationEngine &engine)
    {
        using E = ui::DictationEngine;
        // Using `context_` as the receiver means Qt drops all these connections when the log is
        // destroyed. That is why the fixture can reset the log before the engine without the
        // lambdas touching freed members.
        QObject *c = &context_;
        QObject::connect(&engine, &E::statusChanged, c, [this](const QString &t) {
            note("status");
            statuses << t;
        });
        // This lambda doesn't call note(), so the order checks in the engine tests never have to
        // account for diagnostic lines.
        QObject::connect(&engine, &E::diagnostic, c, [this](const QString &l) { diagnostics << l; });
        QObject::connect(&engine, &E::microphonePermission, c, [this](const QString &s) {
            note("permission");
            permissions << s;
        });
        QObject::connect(&engine, &E::transcriptReset, c, [this] { note("reset"); });
        QObject::connect(&engine, &E::recordingStarted, c, [this] {
            note("started");
            active = true;
        });
        QObject::connect(&engine, &E::partialText, c, [this](const QString &t) {
            note("partial");
            partials << t;
        });
        // The "stop requested" name appears in `sequence` only when the engine emits
        // stopRequested. The ordered flows in EveryStepIsAnnouncedInOrder never trigger it, so it
        // is absent from their expected lists.
        QObject::connect(&engine, &E::stopRequested, c, [this] {
            note("stop requested");
            ++stopsRequested;
        });
        QObject::connect(&engine, &E::recordingStopped, c, [this] {
            note("stopped");
            ++stopped;
        });
        QObject::connect(&engine, &E::chunkTranscribed, c, [this] { note("chunk"); });
        QObject::connect(&engine, &E::resultReady, c, [this](const ui::DictationResult &r) {
            note("result");
            results.push_back(r);
        });
        QObject::connect(&engine, &E::noResult, c, [this] {
            note("no result");
            ++noResults;
        });
        QObject::connect(&engine, &E::failed, c, [this](const QString &e, const QString &k) {
            note("failed");
            errors.append({e, k});
        });
        // This clears `active` and counts the end. ATooShortRecordingIsNeverUploaded expects
        // exactly one end per session, even when there is no result.
        QObject::connect(&engine, &E::recordingEnded, c, [this] {
            note("ended");
            active = false;
            ++ended;
        });
    }

private:
    // The Latin-1 tag names are the exact strings the sequence assertions compare against.
    void note(const char *name) { sequence << QString::fromLatin1(name); }

    QObject context_;  // disconnects when the log goes first
};

}  // namespace orvik::test
