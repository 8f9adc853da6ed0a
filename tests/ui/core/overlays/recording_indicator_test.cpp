// The recording indicator: the phase it follows from the native layer, and
// what it draws for each phase, with and without reduced motion.

#include "ui/core/overlays/indicator_drawing.h"
#include "ui/core/overlays/recording_indicator_view.h"
#include "ui/core/widgets/motion_preference.h"

#include "bridge/event_table.h"
#include "tests/support/fake_bridge.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace orvik;
using namespace orvik::ui;

namespace {

// Paints one frame of a phase at a given time onto a transparent image the size of the stage. Any
// pixel with alpha above zero was therefore drawn by paintIndicator.
QImage render(IndicatorPhase phase, double seconds, bool reducedMotion = false)
{
    QImage image(kIndicatorStageWidth, kIndicatorStageHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintIndicator(painter, phase, seconds, reducedMotion);
    // The painter is ended before returning, so painting is complete before the caller reads
    // pixels.
    painter.end();
    return image;
}

// Counts every pixel with any alpha, faint antialiased edges included. The tests use it to prove a
// frame draws nothing at all.
int paintedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

// Pixels close to `rgb` at full opacity.
int pixelsOfColour(const QImage &image, QRgb rgb)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Only fully opaque pixels within 7 of each channel count. For example, a pixel whose
            // red is the target's red plus 7 counts, and one at plus 8 does not. Antialiased edges
            // and faded pixels are excluded.
            count += qAlpha(p) == 255 && std::abs(qRed(p) - qRed(rgb)) < 8 && std::abs(qGreen(p) - qGreen(rgb)) < 8 &&
                     std::abs(qBlue(p) - qBlue(rgb)) < 8;
        }
    }
    return count;
}

// Pushes a phase payload on the indicator event, as the native layer would.
void sendPhase(test::FakeBridge &bridge, const QJsonValue &payload)
{
    bridge.send(QString::fromLatin1(bridge::events::kIndicatorPhase), payload);
}

}  // namespace

// The view takes the interface language from the translator given to it, and its accessible name
// changes with the phase.
TEST(RecordingIndicatorView, NamesItsPhaseInTheInterfaceLanguage)
{
    test::FakeBridge bridge;
    const i18n::Translator russian(QStringLiteral("ru"));
    RecordingIndicatorView view(&bridge, russian);
    EXPECT_EQ(view.accessibleName(), QStringLiteral("Orvik слушает"));
    sendPhase(bridge, QStringLiteral("processing"));
    EXPECT_EQ(view.accessibleName(), QStringLiteral("Orvik обрабатывает запись"));
}

// The view starts in Recording at 96×64. It changes phase only for the exact lowercase names. A
// capitalised or unknown string, a number, an object or null leaves the phase as it was.
TEST(RecordingIndicatorView, FollowsTheAnnouncedPhaseAndIgnoresAnythingElse)
{
    test::FakeBridge bridge;
    RecordingIndicatorView view(&bridge);
    EXPECT_EQ(view.phase(), IndicatorPhase::Recording);
    EXPECT_EQ(view.size(), QSize(96, 64));
    EXPECT_EQ(view.accessibleName(), QStringLiteral("Orvik is listening"));

    sendPhase(bridge, QStringLiteral("processing"));
    EXPECT_EQ(view.phase(), IndicatorPhase::Processing);
    EXPECT_EQ(view.accessibleName(), QStringLiteral("Orvik is processing"));

    for (const QJsonValue &junk : {QJsonValue(QStringLiteral("Done")), QJsonValue(QStringLiteral("paused")),
                                   QJsonValue(3), QJsonValue(QJsonObject{{"phase", "done"}}), QJsonValue()}) {
        sendPhase(bridge, junk);
        EXPECT_EQ(view.phase(), IndicatorPhase::Processing);
    }
    sendPhase(bridge, QStringLiteral("done"));
    EXPECT_EQ(view.phase(), IndicatorPhase::Done);
    sendPhase(bridge, QStringLiteral("hidden"));
    EXPECT_EQ(view.phase(), IndicatorPhase::Hidden);
}

// The view destroyed in the inner scope must no longer receive events. A view built without a
// bridge stays in Recording.
TEST(RecordingIndicatorView, StopsListeningWhenGoneAndStaysRecordingWithoutNativeLayer)
{
    test::FakeBridge bridge;
    {
        RecordingIndicatorView view(&bridge);
    }
    sendPhase(bridge, QStringLiteral("done"));  // must not reach the destroyed view

    RecordingIndicatorView alone(nullptr);
    EXPECT_EQ(alone.phase(), IndicatorPhase::Recording);
}

// grab() renders the widget without showing it. More than 50 accent pixels shows that the wave is
// drawn from creation, with no bridge at all.
TEST(RecordingIndicatorView, ShowsTheWaveOnItsStage)
{
    RecordingIndicatorView view(nullptr);
    const QImage shot = view.grab().toImage();
    EXPECT_GT(pixelsOfColour(shot, kIndicatorAccent), 50);
}

// Bar 0 reads 0.5 at 0 s, 1.4 at 0.55 s and 0.5 again at 1.1 s.
TEST(IndicatorDrawing, WaveBarsPulseFromHalfToOneAndAHalfWithStaggeredStarts)
{
    EXPECT_NEAR(waveBarScale(0, 0.0), 0.5, 1e-6);
    EXPECT_NEAR(waveBarScale(0, 0.55), 1.4, 1e-6);
    EXPECT_NEAR(waveBarScale(0, 1.1), 0.5, 1e-6);
    // The fifth bar starts 0.48 s later: until then it keeps its drawn height.
    EXPECT_NEAR(waveBarScale(4, 0.3), 1.0, 1e-6);
    EXPECT_NEAR(waveBarScale(4, 0.48 + 0.55), 1.4, 1e-6);
    // Bar 2 is sampled every 0.05 s over 3 s and must stay within 0.5 to 1.4. The 1e-9 slack
    // absorbs floating-point error.
    for (double t = 0; t < 3; t += 0.05) {
        EXPECT_GE(waveBarScale(2, t), 0.5 - 1e-9);
        EXPECT_LE(waveBarScale(2, t), 1.4 + 1e-9);
    }
}

TEST(IndicatorDrawing, EachPhaseDrawsWhereItShould)
{
    // The wave: five bars across x 30…72 around the middle line y = 32.
    const QImage wave = render(IndicatorPhase::Recording, 0.55);
    EXPECT_EQ(qAlpha(wave.pixel(33, 32)), 255);  // first bar
    EXPECT_EQ(qAlpha(wave.pixel(51, 32)), 255);  // middle bar
    EXPECT_EQ(qAlpha(wave.pixel(46, 32)), 0);    // gap between bars
    EXPECT_EQ(qAlpha(wave.pixel(10, 32)), 0);

    // The arcs: dashed circles around the stage centre (48, 32).
    const QImage arcs = render(IndicatorPhase::Processing, 0.5);
    EXPECT_GT(pixelsOfColour(arcs, kIndicatorAccent), 20);
    EXPECT_EQ(qAlpha(arcs.pixel(48, 32)), 0);  // the centre stays clear
    EXPECT_EQ(qAlpha(arcs.pixel(5, 5)), 0);
    // Appearing: nothing is visible at the very start.
    EXPECT_EQ(paintedPixels(render(IndicatorPhase::Processing, 0.0)), 0);

    // The burst: the palette's colours early on, nothing once it is over.
    const QImage burst = render(IndicatorPhase::Done, 0.1);
    // Counts the palette colours that have at least one fully opaque pixel in the early burst
    // frame.
    int coloursSeen = 0;
    for (QRgb colour : kBurstPalette)
        coloursSeen += pixelsOfColour(burst, colour) > 0;
    EXPECT_GE(coloursSeen, 5);
    // At exactly kBurstSeconds nothing is drawn, so the burst's end is exclusive.
    EXPECT_EQ(paintedPixels(render(IndicatorPhase::Done, kBurstSeconds)), 0);
    EXPECT_EQ(paintedPixels(render(IndicatorPhase::Done, 5.0)), 0);

    EXPECT_EQ(paintedPixels(render(IndicatorPhase::Hidden, 0.3)), 0);
}

TEST(IndicatorDrawing, ArcsTurnUnlessMotionIsReducedAndTheBurstIsLeftOut)
{
    EXPECT_NE(render(IndicatorPhase::Processing, 0.5), render(IndicatorPhase::Processing, 0.8));
    EXPECT_EQ(render(IndicatorPhase::Processing, 0.5, true), render(IndicatorPhase::Processing, 0.8, true));
    EXPECT_GT(paintedPixels(render(IndicatorPhase::Processing, 0.5, true)), 20);

    EXPECT_EQ(paintedPixels(render(IndicatorPhase::Done, 0.1, true)), 0);

    // Recording animates even with reduced motion. Processing animates only without it, and Done
    // has stopped by kBurstSeconds.
    EXPECT_TRUE(indicatorAnimating(IndicatorPhase::Recording, 100, true));
    EXPECT_FALSE(indicatorAnimating(IndicatorPhase::Processing, 1, true));
    EXPECT_TRUE(indicatorAnimating(IndicatorPhase::Processing, 1, false));
    EXPECT_FALSE(indicatorAnimating(IndicatorPhase::Done, kBurstSeconds, false));
    EXPECT_FALSE(indicatorAnimating(IndicatorPhase::Hidden, 0, false));
}

TEST(IndicatorDrawing, BurstDotsFlyOutwardShrinkAndFade)
{
    // Dot 1: angle 22.5 + (37 mod 11) − 5 = 21.5°, distance 18 + (53 mod 13) = 19,
    // radius 2 + 0.75, the palette's second colour.
    const double end = kBurstSeconds - 1e-9;
    // At time 0, dot 1 sits at (60, 32) with its full radius, full opacity and palette colour 1.
    const BurstDot start = burstDot(1, 0);
    EXPECT_NEAR(start.centre.x(), 60, 1e-6);
    EXPECT_NEAR(start.centre.y(), 32, 1e-6);
    EXPECT_NEAR(start.radius, 2.75, 1e-6);
    EXPECT_EQ(start.opacity, 1);
    EXPECT_EQ(start.colour, QColor::fromRgba(kBurstPalette[1]));

    // By the end, the centre has moved 19 along 21.5°, the radius has halved and the opacity is
    // nearly 0.
    const BurstDot last = burstDot(1, end);
    const double angle = 21.5 * M_PI / 180;
    EXPECT_NEAR(last.centre.x(), 60 + std::cos(angle) * 19, 0.01);
    EXPECT_NEAR(last.centre.y(), 32 + std::sin(angle) * 19, 0.01);
    EXPECT_NEAR(last.radius, 2.75 / 2, 0.01);
    EXPECT_NEAR(last.opacity, 0, 0.01);

    // Fully opaque for the first 55 %, then fading.
    EXPECT_EQ(burstDot(7, kBurstSeconds * 0.55).opacity, 1);
    // At 80% of the burst, the opacity lies strictly between 0 and 1.
    EXPECT_LT(burstDot(7, kBurstSeconds * 0.8).opacity, 1);
    EXPECT_GT(burstDot(7, kBurstSeconds * 0.8).opacity, 0);
    // Dot 15 takes palette entry 15 mod 6 = 3 and radius 2 + 0.
    EXPECT_EQ(burstDot(15, 0).colour, QColor::fromRgba(kBurstPalette[3]));
    EXPECT_NEAR(burstDot(15, 0).radius, 2, 1e-6);
}

// The setting's text maps inversely: animations off ("false") means reduced motion, and "true"
// means not reduced. An error message or empty output gives nullopt. A trailing newline is
// accepted.
TEST(MotionPreference, ReadsTheDesktopsAnimationsSetting)
{
    EXPECT_EQ(MotionPreference::reducedFromAnimationsSetting("false\n"), true);
    EXPECT_EQ(MotionPreference::reducedFromAnimationsSetting("true\n"), false);
    EXPECT_EQ(MotionPreference::reducedFromAnimationsSetting("No such schema\n"), std::nullopt);
    EXPECT_EQ(MotionPreference::reducedFromAnimationsSetting(""), std::nullopt);
}
