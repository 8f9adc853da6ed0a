/*
 * Turns raw dictation timings into LatencyRecord values, keeps the list capped, and reduces it to
 * a count, median, p95 and latest record, plus the display text for times and the verdict. Only
 * records with an end-to-end time enter the summary. Other fields may stay empty and are then
 * formatted as dashes.
 */
#include "ui/features/settings_screens/latency_summary.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace orvik::ui {

namespace {

// Only finite JSON numbers pass; strings, null, missing keys, NaN and infinities give nothing.
std::optional<double> finiteNumber(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

}  // namespace

LatencyRecord latencyRecordOf(const QDateTime &time, const QJsonObject &receipt,
                              const std::optional<StageTimings> &timings, std::optional<double> endToEndMs,
                              const QString &provider)
{
    LatencyRecord record;
    record.time = time;
    record.audioInMemoryMs = finiteNumber(receipt.value(QLatin1StringView("audioInMemoryMs")));
    if (timings) {
        record.totalMs = timings->totalMs;
        record.sttMs = timings->sttMs;
        record.postPassMs = timings->postPassMs;
    }
    // Negative or non-finite end-to-end times are dropped, leaving the record out of the summary.
    if (endToEndMs && std::isfinite(*endToEndMs) && *endToEndMs >= 0)
        record.endToEndMs = endToEndMs;
    // E.g. 900 ms end to end with a 650 ms service total gives 250 ms of network. A total above
    // end to end clamps to 0, and a missing or zero total leaves the network time empty.
    if (record.endToEndMs && record.totalMs && *record.totalMs > 0)
        record.networkMs = std::max(0.0, *record.endToEndMs - *record.totalMs);
    record.provider = provider.trimmed().isEmpty() ? QStringLiteral("unknown") : provider;
    return record;
}

void keepLatencyRecord(QList<LatencyRecord> &records, LatencyRecord record)
{
    records.append(std::move(record));
    // With a limit of 20, appending the 21st record drops the oldest one.
    while (records.size() > kLatencyRecordLimit)
        records.removeFirst();
}

std::optional<LatencySummary> summarizeLatency(const QList<LatencyRecord> &records)
{
    std::vector<double> times;
    const LatencyRecord *latest = nullptr;
    for (const LatencyRecord &record : records) {
        if (!record.endToEndMs)
            continue;
        times.push_back(*record.endToEndMs);
        // The last timed record in list order becomes the latest, which is the newest because
        // records are appended.
        latest = &record;
    }
    if (times.empty())
        return std::nullopt;
    std::ranges::sort(times);
    const std::size_t n = times.size();
    LatencySummary summary;
    summary.count = static_cast<int>(n);
    // Takes the upper middle for an even count: of 4 sorted times it picks the third.
    summary.medianMs = times[n / 2];
    // 20 times give floor(19) = index 19, the slowest; 10 give floor(9.5) = 9; a single time gives
    // index 0. min keeps the index inside the array.
    summary.p95Ms = times[std::min(n - 1, static_cast<std::size_t>(std::floor(0.95 * static_cast<double>(n))))];
    summary.latest = *latest;
    return summary;
}

QString formatLatency(std::optional<double> ms, const i18n::Translator &texts, bool positiveOnly)
{
    if (!ms || !std::isfinite(*ms) || (positiveOnly && *ms <= 0))
        return QStringLiteral("—");
    // Rounds below a second, so 999.6 reads as 1000 ms; from 1000 on, 1234 reads as 1.23 s.
    if (*ms < 1000) {
        return i18n::fillTemplate(texts.t(QStringLiteral("settings.latency.milliseconds")), QStringLiteral("{n}"),
                                  QString::number(std::llround(*ms)));
    }
    return i18n::fillTemplate(texts.t(QStringLiteral("settings.latency.seconds")), QStringLiteral("{s}"),
                              QString::number(*ms / 1000.0, 'f', 2));
}

QString latencyVerdict(double medianMs, const i18n::Translator &texts)
{
    // Below 600 ms is snappy, 600 up to but not including 1500 is normal, and anything longer is
    // slower.
    if (medianMs < 600)
        return texts.t(QStringLiteral("settings.latency.snappy"));
    if (medianMs < 1500)
        return texts.t(QStringLiteral("settings.latency.normal"));
    return texts.t(QStringLiteral("settings.latency.slower"));
}

}  // namespace orvik::ui
