#pragma once
// Asks the dictation service whether it is fit for dictation (GET /ready)
// and keeps the readiness state, ignoring answers that a newer check or a
// change of base URL has overtaken.

#include "ui/core/service/readiness.h"
#include "ui/i18n/translator.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>

class QNetworkAccessManager;

namespace orvik::ui {

// A check that hangs must not keep the state stale for ever: it is given up
// after this long without progress.
inline constexpr std::chrono::milliseconds kReadinessTimeLimit{30'000};

// One readiness check: the validated report, or the failure's text (the HTTP
// error message, the network failure, or the first fault of the report).
QCoro::Task<std::expected<ReadinessReport, QString>>
checkReadiness(QNetworkAccessManager &network, QString backendUrl, i18n::Translator texts,
               std::chrono::milliseconds timeLimit = kReadinessTimeLimit);

class ReadinessChecker : public QObject {
    Q_OBJECT
public:
    ReadinessChecker(QNetworkAccessManager &network, i18n::Translator texts, QObject *parent = nullptr);

    // A new base URL drops the report (state "unknown") and checks again.
    void setBaseUrl(const QString &backendUrl);
    const QString &baseUrl() const { return baseUrl_; }
    void setTranslator(i18n::Translator texts) { texts_ = std::move(texts); }
    // How long a check may go without progress (tests shorten it).
    void setTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }

    // Starts a check against the current base URL; an earlier check still
    // running is overtaken and its answer ignored.
    void check();

    ReadinessState state() const { return readinessState(report_, lastCheckFailed_); }
    const std::optional<ReadinessReport> &report() const { return report_; }
    bool lastCheckFailed() const { return lastCheckFailed_; }
    // Why the last check failed; empty when it did not.
    const QString &lastError() const { return lastError_; }

Q_SIGNALS:
    // After every applied answer and every base URL change.
    void stateChanged(orvik::ui::ReadinessState state);

private:
    QCoro::Task<> run(std::uint64_t number, QString backendUrl);

    QNetworkAccessManager &network_;
    i18n::Translator texts_;
    QString baseUrl_;
    std::chrono::milliseconds timeLimit_ = kReadinessTimeLimit;
    std::uint64_t latest_ = 0;
    std::optional<ReadinessReport> report_;
    bool lastCheckFailed_ = false;
    QString lastError_;
};

}  // namespace orvik::ui
