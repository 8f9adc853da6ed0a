#pragma once
// What the recording indicator draws on its 96 × 64 stage for each phase, at
// a given time since the phase began: the listening wave, the processing arcs
// and the burst of dots when a dictation is done.

#include <QColor>
#include <QPointF>
#include <QString>

#include <array>
#include <optional>

class QPainter;

namespace orvik::ui {

enum class IndicatorPhase { Recording, Processing, Done, Hidden };

// "recording", "processing", "done", "hidden"; anything else is not a phase.
std::optional<IndicatorPhase> indicatorPhaseFromName(const QString &name);
QString indicatorPhaseName(IndicatorPhase phase);

inline constexpr int kIndicatorStageWidth = 96;
inline constexpr int kIndicatorStageHeight = 64;

// The colour of the wave and the arcs.
inline constexpr QRgb kIndicatorAccent = 0xFF307DA1;
// The burst's colours, dot s taking entry s mod 6.
inline constexpr std::array<QRgb, 6> kBurstPalette{0xFF7DD3FC, 0xFF307DA1, 0xFFF5F7F9,
                                                   0xFFFBBF24, 0xFFF472B6, 0xFF34D399};

inline constexpr double kBurstSeconds = 0.64;
inline constexpr int kBurstDots = 16;

struct BurstDot {
    QPointF centre;  // on the stage
    double radius = 0;
    double opacity = 0;
    QColor colour;
};

// Dot `index` of the burst `seconds` after it began.
BurstDot burstDot(int index, double seconds);

// The vertical scale of wave bar `index` (0…4) `seconds` after the wave began.
double waveBarScale(int index, double seconds);

// Whether the drawing of `phase` still changes after `seconds`: the wave
// never settles, the arcs settle only when they may not turn, the burst ends.
bool indicatorAnimating(IndicatorPhase phase, double seconds, bool reducedMotion);

// Draws the phase on a stage whose top-left corner is the painter's origin.
void paintIndicator(QPainter &painter, IndicatorPhase phase, double seconds, bool reducedMotion);

}  // namespace orvik::ui
