#pragma once
// The dictation's latency records and what the latency panel makes of them:
// building a record from a finished transcription, keeping the last twenty,
// the median, p95 and latest figures, and how times and the verdict read.

#include "ui/core/service/transcription.h"
#include "ui/features/settings_screens/settings_host.h"
#include "ui/i18n/translator.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>

#include <optional>

namespace orvik::ui {

inline constexpr int kLatencyRecordLimit = 20;

// One record of a finished transcription or streamed chunk. The network
// time is what the end-to-end time leaves once the service's own stages
// are taken off.
LatencyRecord latencyRecordOf(const QDateTime &time, const QJsonObject &receipt,
                              const std::optional<StageTimings> &timings, std::optional<double> endToEndMs,
                              const QString &provider);

// Appends the record, dropping the oldest beyond the limit.
void keepLatencyRecord(QList<LatencyRecord> &records, LatencyRecord record);

struct LatencySummary {
    int count = 0;
    double medianMs = 0;
    double p95Ms = 0;
    LatencyRecord latest;  // the newest record with an end-to-end time
};

// Nothing when no record has an end-to-end time.
std::optional<LatencySummary> summarizeLatency(const QList<LatencyRecord> &records);

// "{n} ms" below a second, "{s} s" with two decimals from a second, "—"
// when missing (and, with `positiveOnly`, when not above zero).
QString formatLatency(std::optional<double> ms, const i18n::Translator &texts, bool positiveOnly = false);

// "Snappy", "Normal" or "Slower than usual" for a median time.
QString latencyVerdict(double medianMs, const i18n::Translator &texts);

}  // namespace orvik::ui
