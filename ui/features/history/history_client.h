#pragma once
// The three History calls of the dictation service: a page of kept
// dictations by cursor, deleting one, and clearing them all. Every answer is
// checked whole; a malformed page fails as a whole.

#include "ui/features/history/history_item.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <expected>

class QNetworkAccessManager;

namespace orvik::ui {

class HistoryClient {
public:
    static constexpr int kPageSize = 50;

    HistoryClient(QNetworkAccessManager &network, QString backendUrl);

    const QString &backendUrl() const { return backendUrl_; }
    void setBackendUrl(QString backendUrl) { backendUrl_ = std::move(backendUrl); }

    // GET /api/desktop/history?limit=…&before=…
    QCoro::Task<std::expected<HistoryPage, QString>> listHistory(QString sessionToken, double limit,
                                                                 QString before = {}) const;
    // DELETE /api/desktop/history; the number of dictations removed.
    QCoro::Task<std::expected<int, QString>> clearHistory(QString sessionToken) const;
    // DELETE /api/desktop/history/{id}; the answer's body is not read.
    QCoro::Task<std::expected<void, QString>> deleteHistoryItem(QString sessionToken, QString historyId) const;

private:
    QNetworkAccessManager *network_;
    QString backendUrl_;
};

// The page size actually asked for: whole, 50 when not finite, 1…100.
int historyLimit(double limit);
// A list answer's body, or the first fault in it.
std::expected<HistoryPage, QString> readHistoryPage(const QByteArray &body);
// A clear answer's body: the number deleted, or the fault.
std::expected<int, QString> readHistoryClear(const QByteArray &body);

}  // namespace orvik::ui
