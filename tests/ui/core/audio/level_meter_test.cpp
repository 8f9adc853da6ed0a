// The level of a block of samples, and when a chunk counts as silent.

#include "tests/ui/support/fake_audio_stream.h"
#include "ui/core/audio/level_meter.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace orvik::ui;
using orvik::test::tone;

namespace {

TEST(LevelMeter, RmsInDecibels)
{
    EXPECT_EQ(levelDb({}), -INFINITY);
    EXPECT_EQ(levelDb(std::vector<float>(100, 0.0f)), -INFINITY);
    EXPECT_NEAR(levelDb(std::vector<float>(100, 0.5f)), -6.0206, 1e-3);
    EXPECT_NEAR(levelDb(tone(48000, -30)), -30.0, 0.01);
}

TEST(LevelMeter, AChunkBelowMinusFiftyDecibelsIsSilent)
{
    EXPECT_TRUE(isSilent(tone(4800, -51)));
    EXPECT_FALSE(isSilent(tone(4800, -49)));
}

}  // namespace
