/*
 * Runs one GET of "/ready" against the normalised base URL and turns the answer into either a
 * readiness report or a failure text. ReadinessChecker starts such checks and keeps only the
 * outcome of the newest one. Each check takes a rising number from latest_, and run() compares
 * both that number and the base URL once the answer arrives, so an answer overtaken by a newer
 * check or a URL change is dropped. setBaseUrl clears the state and signals it before it starts
 * the new check.
 */
#include "ui/core/service/readiness_checker.h"

#include "ui/core/service/http_error.h"
#include "ui/core/service/service_base_url.h"
#include "ui/core/service/whole_reply.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace orvik::ui {
namespace {

// Builds the English readiness-failure text, with `detail` put in place of its {detail}
// placeholder.
QString failed(const QString &detail)
{
    return i18n::fillTemplate(i18n::englishText(QStringLiteral("error.reason.readiness_failed_detail")),
                              QStringLiteral("{detail}"), detail);
}

}  // namespace

QCoro::Task<std::expected<ReadinessReport, QString>> checkReadiness(QNetworkAccessManager &network, QString backendUrl,
                                                                    i18n::Translator texts,
                                                                    std::chrono::milliseconds timeLimit)
{
    // A refused base URL is returned as the failure text as it stands, and no request is sent.
    const auto base = normaliseServiceBaseUrl(backendUrl);
    if (!base)
        co_return std::unexpected(base.error());
    QNetworkRequest request(QUrl(*base + QStringLiteral("/ready")));
    // The transfer is aborted after this many milliseconds without progress; the default of 30000
    // fits easily in an int.
    request.setTransferTimeout(static_cast<int>(timeLimit.count()));
    QNetworkReply *reply = network.get(request);
    co_await reply;
    // The reply is only scheduled for deletion, so it stays valid for the reads below within this
    // same coroutine run.
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A missing status means no HTTP answer came at all, such as a refused connection, an
    // unreachable host or a timeout.
    if (!status.isValid())
        co_return std::unexpected(failed(reply->errorString()));
    // The body of a failed answer is read and discarded: only the message counts.
    const QByteArray body = reply->readAll();
    const int code = status.toInt();
    // Only 2xx counts as an answer; a 503, for example, becomes the HTTP error message for the
    // readiness action.
    if (code < 200 || code > 299)
        co_return std::unexpected(
            httpError(code, i18n::englishText(QStringLiteral("error.action.readiness")), texts).message);
    // A report that broke off or stalled after its headers is no report, even
    // when what arrived reads as a whole one.
    if (const auto cutOff = replyCutOff(*reply, body.size()))
        co_return std::unexpected(failed(*cutOff));
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A body that is not a JSON object is passed on as a null value, and parseReadinessReport
    // decides what that means.
    const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue();
    co_return parseReadinessReport(value);
}

ReadinessChecker::ReadinessChecker(QNetworkAccessManager &network, i18n::Translator texts, QObject *parent)
    : QObject(parent), network_(network), texts_(std::move(texts))
{
}

void ReadinessChecker::setBaseUrl(const QString &backendUrl)
{
    // Setting the same URL again neither clears the report nor restarts the check.
    if (backendUrl == baseUrl_)
        return;
    baseUrl_ = backendUrl;
    report_.reset();
    lastCheckFailed_ = false;
    lastError_.clear();
    // Listeners see the cleared state before the new check starts.
    Q_EMIT stateChanged(state());
    check();
}

void ReadinessChecker::check()
{
    // The pre-increment gives this check the largest number, so every earlier run still waiting
    // holds a smaller one and is ignored when it finishes.
    run(++latest_, baseUrl_);
}

QCoro::Task<> ReadinessChecker::run(std::uint64_t number, QString backendUrl)
{
    // The checker may be destroyed while the request is in flight; the QPointer then reads as
    // null, and members are not touched.
    QPointer<ReadinessChecker> self(this);
    auto outcome = co_await checkReadiness(network_, backendUrl, texts_, timeLimit_);
    // Three cases are dropped: the checker is gone, a later check has started, or the base URL has
    // changed.
    if (!self || number != latest_ || backendUrl != baseUrl_)
        co_return;
    if (outcome) {
        report_ = std::move(*outcome);
        lastCheckFailed_ = false;
        lastError_.clear();
    } else {
        report_.reset();
        lastCheckFailed_ = true;
        lastError_ = outcome.error();
    }
    Q_EMIT stateChanged(state());
}

}  // namespace orvik::ui
