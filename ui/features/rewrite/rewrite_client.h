#pragma once
// The service's rewrite operation: selected text, a streamed dictation to
// translate, or a Compose draft in; the rewritten text out.

#include "ui/core/dictation/dictation_engine.h"
#include "ui/i18n/translator.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace orvik::ui {

struct RewriteRequest {
    QString presetId;
    QString text;
    QString targetLanguage;  // may be empty, except for "translate"
    std::optional<QString> systemPrompt;
    std::optional<QString> styleProfile;
};

struct RewriteResult {
    QString status;  // "success" or "not_implemented"
    QString presetId;
    std::optional<QString> targetLanguage;
    QString message;
    std::optional<QString> transformedText;  // for "success" only

    bool operator==(const RewriteResult &) const = default;
};

// A failure is its user-facing text; "not_implemented" is a result.
using RewriteOutcome = std::expected<RewriteResult, QString>;

class RewriteClient {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{45'000};

    RewriteClient(QNetworkAccessManager &network, QString backendUrl, i18n::Translator texts);

    // Time from sending to the response headers after which the request is
    // abandoned (tests shorten it).
    void setTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }

    QCoro::Task<RewriteOutcome> transform(QString sessionToken, RewriteRequest request) const;

private:
    QNetworkAccessManager &network_;
    QString backendUrl_;
    i18n::Translator texts_;
    std::chrono::milliseconds timeLimit_ = kDefaultTimeLimit;
};

// Checks a response body and turns it into a result, or the text naming the
// first fault found.
RewriteOutcome readRewriteResponse(const QByteArray &body);

// The dictation engine's translation of a streamed transcript, through
// `client` with preset "translate".
Translate translateThrough(std::shared_ptr<const RewriteClient> client, QString sessionToken);

}  // namespace orvik::ui
