/*
 * Draws the recording-indicator stage for the phase the native layer announces and redraws it only
 * while its drawing moves. A bridge listener turns each phase name into a call to setPhase, which
 * restarts the phase clock so paintIndicator draws from time zero. After every change of phase,
 * motion setting or visibility, updateAnimation starts or stops the frame timer. The listener is
 * removed in the destructor.
 */
#include "ui/core/overlays/recording_indicator_view.h"

#include "bridge/event_table.h"
#include "ui/core/widgets/window_drag.h"

#include <QPainter>

namespace orvik::ui {
namespace {

// 16 ms per frame is about 62 frames a second.
constexpr int kFrameMs = 16;

}  // namespace

QString RecordingIndicatorView::accessibleNameOf(IndicatorPhase phase) const
{
    switch (phase) {
    case IndicatorPhase::Recording: return texts_.t(QStringLiteral("indicator.listening"));
    case IndicatorPhase::Processing: return texts_.t(QStringLiteral("indicator.processing"));
    case IndicatorPhase::Done:
    case IndicatorPhase::Hidden: break;
    }
    // Done and Hidden give an empty accessible name.
    return QString();
}

RecordingIndicatorView::RecordingIndicatorView(bridge::Bridge *bridge, QWidget *parent)
    : RecordingIndicatorView(bridge, i18n::Translator(QStringLiteral("en")), parent)
{
}

RecordingIndicatorView::RecordingIndicatorView(bridge::Bridge *bridge, i18n::Translator texts, QWidget *parent)
    : QWidget(parent), bridge_(bridge), texts_(std::move(texts))
{
    setObjectName(QStringLiteral("recordingIndicator"));
    setFixedSize(kIndicatorStageWidth, kIndicatorStageHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    new WindowDrag(this);

    frameTimer_.setTimerType(Qt::PreciseTimer);
    frameTimer_.setInterval(kFrameMs);
    // Calling updateAnimation after each frame lets the timer stop itself once indicatorAnimating
    // reports nothing more moves.
    connect(&frameTimer_, &QTimer::timeout, this, [this] {
        update();
        updateAnimation();
    });

    // Started here so phaseSeconds counts from construction before any phase is announced.
    phaseClock_.start();
    setAccessibleName(accessibleNameOf(phase_));
    if (bridge_) {
        listener_ =
            bridge_->listen(QString::fromLatin1(bridge::events::kIndicatorPhase), [this](const QJsonValue &payload) {
                // A payload that is not a string, or not a known phase name, leaves the phase as
                // it was.
                if (!payload.isString())
                    return;
                if (const auto phase = indicatorPhaseFromName(payload.toString()))
                    setPhase(*phase);
            });
    }
}

RecordingIndicatorView::~RecordingIndicatorView()
{
    // A listener_ of 0 means none was registered.
    if (bridge_ && listener_)
        bridge_->unlisten(listener_);
}

void RecordingIndicatorView::setPhase(IndicatorPhase phase)
{
    // Each announcement starts its drawing afresh, so a second "done"
    // bursts again.
    phase_ = phase;
    phaseClock_.restart();
    setAccessibleName(accessibleNameOf(phase));
    update();
    updateAnimation();
}

void RecordingIndicatorView::setReducedMotion(bool reduced)
{
    reducedMotion_ = reduced;
    update();
    updateAnimation();
}

double RecordingIndicatorView::phaseSeconds() const
{
    // Nanoseconds to seconds, e.g. 1.5e9 ns gives 1.5.
    return phaseClock_.nsecsElapsed() / 1e9;
}

void RecordingIndicatorView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintIndicator(painter, phase_, phaseSeconds(), reducedMotion_);
}

void RecordingIndicatorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Visibility is part of the decision in updateAnimation, so showing the view restarts the
    // frames.
    updateAnimation();
}

void RecordingIndicatorView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateAnimation();
}

void RecordingIndicatorView::updateAnimation()
{
    // Frames are drawn only while something moves on a visible stage.
    const bool animate = isVisible() && indicatorAnimating(phase_, phaseSeconds(), reducedMotion_);
    if (animate && !frameTimer_.isActive())
        frameTimer_.start();
    else if (!animate && frameTimer_.isActive())
        frameTimer_.stop();
}

}  // namespace orvik::ui
