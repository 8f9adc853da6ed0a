/*
 * Lays out the latency panel: a heading with a count of timed calls, the median stop-to-text time
 * in large type, a spread line with the p95 and latest times, per-stage times of the latest
 * record, and a verdict. refresh recomputes everything from the host's records on each host
 * change. When summarizeLatency returns nothing, the whole panel is hidden.
 */
#include "ui/features/settings_screens/latency_panel.h"

#include "ui/core/widgets/view_style.h"
#include "ui/features/settings_screens/latency_summary.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvik::ui {

namespace {

// Creates an empty label aligned to the leading edge, so it follows right-to-left layouts; the
// object name identifies it for styling.
QLabel *valueLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    return label;
}

}  // namespace

LatencyPanel::LatencyPanel(SettingsHost &host, QWidget *parent) : QWidget(parent), host_(host)
{
    setObjectName(QStringLiteral("latencyPanel"));
    const i18n::Translator &texts = host_.texts();
    setAccessibleName(texts.t(QStringLiteral("settings.latency.section")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The heading takes stretch 1, pushing the count to the trailing end of the row.
    auto *header = new QHBoxLayout;
    auto *heading = new QLabel(texts.t(QStringLiteral("settings.capability.benchmark")), this);
    heading->setObjectName(QStringLiteral("sectionHeading"));
    count_ = valueLabel(QStringLiteral("latencyCount"), this);
    setStyleProperty(count_, "subdued", true);
    header->addWidget(heading, 1, Qt::AlignLeading);
    header->addWidget(count_);
    layout->addLayout(header);

    auto *stopToText = new QLabel(texts.t(QStringLiteral("settings.latency.stop_to_text")), this);
    stopToText->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    setStyleProperty(stopToText, "subdued", true);
    layout->addWidget(stopToText);
    median_ = valueLabel(QStringLiteral("latencyMedian"), this);
    QFont large = median_->font();
    // Scales the inherited size by 1.6, e.g. 10 pt becomes 16 pt.
    large.setPointSizeF(large.pointSizeF() * 1.6);
    large.setBold(true);
    median_->setFont(large);
    layout->addWidget(median_);
    spread_ = valueLabel(QStringLiteral("latencySpread"), this);
    spread_->setWordWrap(true);
    setStyleProperty(spread_, "subdued", true);
    layout->addWidget(spread_);

    auto *stages = new QFormLayout;
    stages->setLabelAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    stages->setFormAlignment(Qt::AlignLeading | Qt::AlignTop);
    network_ = valueLabel(QStringLiteral("latencyNetwork"), this);
    provider_ = valueLabel(QStringLiteral("latencyProvider"), this);
    postProcessing_ = valueLabel(QStringLiteral("latencyPostProcessing"), this);
    stages->addRow(texts.t(QStringLiteral("settings.latency.network")), network_);
    stages->addRow(texts.t(QStringLiteral("settings.latency.provider")), provider_);
    stages->addRow(texts.t(QStringLiteral("settings.latency.post_processing")), postProcessing_);
    layout->addLayout(stages);

    verdict_ = valueLabel(QStringLiteral("latencyVerdict"), this);
    layout->addWidget(verdict_);

    // Connected before the first refresh so no change is missed once the panel exists.
    connect(&host_, &SettingsHost::changed, this, &LatencyPanel::refresh);
    refresh();
}

void LatencyPanel::refresh()
{
    const std::optional<LatencySummary> summary = summarizeLatency(host_.latencyRecords());
    // Visibility is set before the early return so the panel also disappears once no record has an
    // end-to-end time.
    setVisible(summary.has_value());
    if (!summary)
        return;
    const i18n::Translator &texts = host_.texts();
    const LatencyRecord &latest = summary->latest;
    // A count of exactly 1 takes the singular text; every other count takes the plural, with {n}
    // replaced by the number.
    count_->setText(i18n::fillTemplate(texts.t(summary->count == 1 ? QStringLiteral("settings.latency.calls_one")
                                                                   : QStringLiteral("settings.latency.calls_other")),
                                       QStringLiteral("{n}"), QString::number(summary->count)));
    median_->setText(formatLatency(summary->medianMs, texts));
    // The template is filled twice: {p} gets the p95 time and {latest} the newest record's
    // end-to-end time.
    QString spread = texts.t(QStringLiteral("settings.latency.spread"));
    spread = i18n::fillTemplate(spread, QStringLiteral("{p}"), formatLatency(summary->p95Ms, texts));
    spread = i18n::fillTemplate(spread, QStringLiteral("{latest}"), formatLatency(latest.endToEndMs, texts));
    spread_->setText(spread);
    network_->setText(formatLatency(latest.networkMs, texts));
    // Provider and post-processing pass positiveOnly, so a zero stage time shows a dash; network
    // passes a zero through to the formatter. The provider's name goes in the tooltip.
    provider_->setText(formatLatency(latest.sttMs, texts, true));
    provider_->setToolTip(latest.provider);
    postProcessing_->setText(formatLatency(latest.postPassMs, texts, true));
    // The verdict reads the median rather than the latest time, so one slow call does not change
    // it.
    verdict_->setText(latencyVerdict(summary->medianMs, texts));
}

}  // namespace orvik::ui
