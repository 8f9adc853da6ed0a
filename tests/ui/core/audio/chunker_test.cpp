// Cutting a stream of samples into pieces of a fixed size.

#include "ui/core/audio/chunker.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

TEST(Chunker, EmitsFixedPiecesAndKeepsTheRest)
{
    std::vector<std::vector<float>> chunks;
    // A size of 3.7 gives pieces of three samples. The seven pushed samples make two pieces and
    // keep one, until flushRemaining hands it over and empties the buffer.
    auto chunker = *Chunker::create(3.7, [&](std::vector<float> c) { chunks.push_back(std::move(c)); });
    chunker->push(std::vector<float>{1, 2});
    EXPECT_TRUE(chunks.empty());
    chunker->push(std::vector<float>{3, 4, 5, 6, 7});
    EXPECT_EQ(chunks, (std::vector<std::vector<float>>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(chunker->currentBufferLength(), 1u);
    EXPECT_EQ(chunker->flushRemaining(), std::vector<float>{7});
    EXPECT_TRUE(chunker->flushRemaining().empty());
}

TEST(Chunker, RefusesAPieceSizeThatIsNotAPositiveInteger)
{
    // A piece size that leaves less than one whole sample, or is NaN, is refused with the same
    // message.
    for (double bad : {0.5, 0.0, -3.0, std::nan("")})
        EXPECT_EQ(Chunker::create(bad, {}).error(), QStringLiteral("chunkSamples must be a positive integer"));
}

}  // namespace
