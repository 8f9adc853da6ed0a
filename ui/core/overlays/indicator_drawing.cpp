/*
 * Draws the indicator's three animations purely from the time since the phase began, with no
 * stored state. paintIndicator picks a private painter for each phase. The public helpers
 * waveBarScale and burstDot compute the per-frame values those painters use. indicatorAnimating
 * tells a caller whether further frames will differ. The timing curves are built once as
 * function-local statics. Each drawing sits at its own fixed offset on the 96 × 64 stage.
 */
#include "ui/core/overlays/indicator_drawing.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace orvik::ui {
namespace {

// Cubic Bézier timing curves as style sheets define them.
QEasingCurve cubicBezier(QPointF first, QPointF second)
{
    // The start point (0, 0) is implicit, so only the two control points and the end point (1, 1)
    // are added.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(first, second, QPointF(1, 1));
    return curve;
}

const QEasingCurve &easeInOut()
{
    static const QEasingCurve curve = cubicBezier({0.42, 0}, {0.58, 1});
    return curve;
}

const QEasingCurve &burstEasing()
{
    static const QEasingCurve curve = cubicBezier({0.2, 0.8}, {0.2, 1});
    return curve;
}

const QEasingCurve &appearEasing()
{
    static const QEasingCurve curve = cubicBezier({0, 0}, {0.58, 1});  // ease-out
    return curve;
}

// The wave: five bars in a 60 × 24 drawing placed at (30, 20).
constexpr QPointF kWaveOrigin{30, 20};
constexpr double kWaveMiddle = 12;
constexpr double kBarWidth = 6;
constexpr double kBarRadius = 3;
// Bars 6 wide and spaced 9 apart leave 3 between neighbours, and the last bar ends at 42.
constexpr std::array<double, 5> kBarX{0, 9, 18, 27, 36};
constexpr std::array<double, 5> kBarHeight{6, 12, 18, 12, 6};
// Each bar grows from 0.5 to 1.4 times its height during the first half of a 1.1 s period, then
// shrinks back. Bar i starts 0.12 s after bar i − 1.
constexpr double kWavePeriod = 1.1;
constexpr double kBarDelayStep = 0.12;
constexpr double kWaveLow = 0.5;
constexpr double kWaveHigh = 1.4;

// The arcs: three dashed circles in a 32 × 32 drawing placed at (32, 16).
constexpr QPointF kArcsOrigin{32, 16};
constexpr QPointF kArcsCentre{16, 16};
constexpr double kArcStroke = 2.8;
constexpr double kArcsAppearSeconds = 0.14;
constexpr double kArcsAppearScale = 0.6;

struct Arc {
    double radius;
    // The dash and the gap are in drawing units; paintArcs converts them to pen widths.
    double dash;
    double gap;
    double opacity;
    double secondsPerTurn;  // negative turns anticlockwise
};
constexpr std::array<Arc, 3> kArcs{{
    {12, 24, 51, 1.0, 1.0},
    {8.5, 18, 35, 0.75, -1.3},
    {5, 9, 23, 0.5, 1.35},
}};

// The burst starts here on the stage.
constexpr QPointF kBurstOrigin{60, 32};
// Dots stay fully opaque for the first 55 % of the burst, then fade linearly to zero.
constexpr double kBurstOpaqueShare = 0.55;

void paintWave(QPainter &painter, double seconds)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kIndicatorAccent));
    for (std::size_t i = 0; i < kBarX.size(); ++i) {
        const double height = kBarHeight[i] * waveBarScale(int(i), seconds);
        const QRectF bar(kWaveOrigin.x() + kBarX[i], kWaveOrigin.y() + kWaveMiddle - height / 2, kBarWidth, height);
        // The vertical corner radius shrinks with short bars so it never exceeds half their
        // height. The horizontal radius stays at 3, half the width.
        const double radius = std::min(kBarRadius, height / 2);
        painter.drawRoundedRect(bar, kBarRadius, radius);
    }
}

void paintArcs(QPainter &painter, double seconds, bool reducedMotion)
{
    // Over the first 0.14 s the arcs grow from 0.6 to full size and fade in. After that, `appear`
    // stays at 1 and only the rotation changes.
    const double appear = std::clamp(seconds / kArcsAppearSeconds, 0.0, 1.0);
    const double eased = appearEasing().valueForProgress(appear);
    const double scale = kArcsAppearScale + (1 - kArcsAppearScale) * eased;

    painter.save();
    // Moving the origin to the circles' centre makes the scaling and rotation pivot around that
    // centre.
    painter.translate(kArcsOrigin + kArcsCentre);
    painter.scale(scale, scale);
    for (const Arc &arc : kArcs) {
        QPen pen(QColor::fromRgba(kIndicatorAccent), kArcStroke, Qt::CustomDashLine, Qt::RoundCap);
        // Qt measures dashes in pen widths.
        pen.setDashPattern({arc.dash / kArcStroke, arc.gap / kArcStroke});
        painter.save();
        if (!reducedMotion)
            painter.rotate(360.0 * std::fmod(seconds / arc.secondsPerTurn, 1.0));
        painter.setOpacity(eased * arc.opacity);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(0, 0), arc.radius, arc.radius);
        painter.restore();
    }
    painter.restore();
}

void paintBurst(QPainter &painter, double seconds)
{
    painter.setPen(Qt::NoPen);
    for (int s = 0; s < kBurstDots; ++s) {
        const BurstDot dot = burstDot(s, seconds);
        // Skipping invisible dots means nothing is drawn once the burst has ended.
        if (dot.opacity <= 0)
            continue;
        painter.setOpacity(dot.opacity);
        painter.setBrush(dot.colour);
        painter.drawEllipse(dot.centre, dot.radius, dot.radius);
    }
    painter.setOpacity(1);
}

}  // namespace

std::optional<IndicatorPhase> indicatorPhaseFromName(const QString &name)
{
    for (IndicatorPhase phase :
         {IndicatorPhase::Recording, IndicatorPhase::Processing, IndicatorPhase::Done, IndicatorPhase::Hidden}) {
        if (name == indicatorPhaseName(phase))
            return phase;
    }
    return std::nullopt;
}

QString indicatorPhaseName(IndicatorPhase phase)
{
    switch (phase) {
    case IndicatorPhase::Recording: return QStringLiteral("recording");
    case IndicatorPhase::Processing: return QStringLiteral("processing");
    case IndicatorPhase::Done: return QStringLiteral("done");
    case IndicatorPhase::Hidden: break;
    }
    return QStringLiteral("hidden");
}

double waveBarScale(int index, double seconds)
{
    const double local = seconds - index * kBarDelayStep;
    if (local < 0)
        return 1.0;  // not started yet: the bar keeps its drawn height
    // For example, bar 0 at 0.275 s has cycle 0.25 and is rising. The curve is symmetric, so its
    // progress 0.5 eases to 0.5, giving a scale of 0.5 + 0.9 × 0.5 = 0.95.
    const double cycle = std::fmod(local, kWavePeriod) / kWavePeriod;
    const bool rising = cycle < 0.5;
    const double eased = easeInOut().valueForProgress(rising ? cycle * 2 : (cycle - 0.5) * 2);
    return rising ? kWaveLow + (kWaveHigh - kWaveLow) * eased : kWaveHigh - (kWaveHigh - kWaveLow) * eased;
}

BurstDot burstDot(int index, double seconds)
{
    const int s = index;
    // Dots are spread in 22.5° steps with a per-dot shift between −5° and +5°. Their travel
    // distance is 18 to 30 and their radius 2, 2.75 or 3.5. Dot 1, for example, gets 22.5 + 4 − 5
    // = 21.5°, a distance of 19 and a radius of 2.75.
    const double angle = (s * 22.5 + ((s * 37) % 11) - 5) * std::numbers::pi / 180.0;
    const double distance = 18 + ((s * 53) % 13);
    const double radius = 2 + (s % 3) * 0.75;

    const double progress = std::clamp(seconds / kBurstSeconds, 0.0, 1.0);
    const double eased = burstEasing().valueForProgress(progress);
    BurstDot dot;
    dot.colour = QColor::fromRgba(kBurstPalette[std::size_t(s) % kBurstPalette.size()]);
    dot.centre = kBurstOrigin + QPointF(std::cos(angle) * distance, std::sin(angle) * distance) * eased;
    // Each dot moves outward with the eased progress and shrinks to half its radius by the end.
    dot.radius = radius * (1 - 0.5 * eased);
    // At 0.48 s the progress is 0.75, so the opacity is 1 − 0.2 / 0.45 ≈ 0.56.
    if (seconds >= kBurstSeconds)
        dot.opacity = 0;
    else if (progress <= kBurstOpaqueShare)
        dot.opacity = 1;
    else
        dot.opacity = 1 - (progress - kBurstOpaqueShare) / (1 - kBurstOpaqueShare);
    return dot;
}

bool indicatorAnimating(IndicatorPhase phase, double seconds, bool reducedMotion)
{
    switch (phase) {
    case IndicatorPhase::Recording: return true;
    // With reduced motion the arcs change only during their 0.14 s appearance.
    case IndicatorPhase::Processing: return !reducedMotion || seconds < kArcsAppearSeconds;
    // Reduced motion draws no burst at all, so there is nothing to animate.
    case IndicatorPhase::Done: return !reducedMotion && seconds < kBurstSeconds;
    case IndicatorPhase::Hidden: break;
    }
    return false;
}

void paintIndicator(QPainter &painter, IndicatorPhase phase, double seconds, bool reducedMotion)
{
    // Saving and restoring keeps each painter's pen, brush, opacity and transform changes away
    // from the caller.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (phase) {
    case IndicatorPhase::Recording: paintWave(painter, seconds); break;
    case IndicatorPhase::Processing: paintArcs(painter, seconds, reducedMotion); break;
    case IndicatorPhase::Done:
        if (!reducedMotion)
            paintBurst(painter, seconds);
        break;
    case IndicatorPhase::Hidden: break;
    }
    painter.restore();
}

}  // namespace orvik::ui
