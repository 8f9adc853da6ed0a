#pragma once
// Compose's operations over the window: recordings from the app's audio
// input transcribed the way dictations are (never kept in History), and the
// compose request through the rewrite service with the goal as its
// instruction.

#include "ui/core/settings/settings.h"
#include "ui/features/compose/compose_flow.h"
#include "ui/features/compose/compose_recorder.h"

#include <QNetworkAccessManager>

#include <memory>

namespace orvik::ui {

class SettingsHost;

// What a Compose recording sends for transcription, without the audio.
TranscriptionRequest composeTranscriptionRequest(const DesktopSettings &settings, const QStringList &dictionaryTerms);

// The recorder over the host's audio input and transcription path.
std::unique_ptr<ComposeRecorder> makeComposeRecorder(SettingsHost &host, QObject *parent = nullptr);

// Composes through the rewrite service: preset "polish", the content as the
// text, the goal as the instruction.
QCoro::Task<ComposeRequestOutcome> composeMessage(QNetworkAccessManager &network, QString backendUrl,
                                                  QString sessionToken, i18n::Translator texts, QString goal,
                                                  QString content);

// The operations the dialog runs: recordings through `recorder`, the request
// through the host's network and session, the result handed to the host.
ComposeOperations composeOperations(SettingsHost &host, ComposeRecorder &recorder);

}  // namespace orvik::ui
