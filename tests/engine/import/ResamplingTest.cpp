#include "engine/import/Resampling.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorelle
{
namespace
{
std::vector<float> ramp (int count, float scale = 1.0f)
{
    std::vector<float> values (static_cast<std::size_t> (count));
    for (int i = 0; i < count; ++i)
        values[static_cast<std::size_t> (i)] = scale * static_cast<float> ((i * 37) % 101) - 50.0f * scale;
    return values;
}

TEST (Resampling, PassesA22050HzSignalThroughUnchangedAcrossBlocks)
{
    const auto input = ramp (1000, 0.01f);
    MonoResampler resampler (22050.0);
    resampler.addBlock (input.data(), 300);
    resampler.addBlock (input.data() + 300, 1);
    resampler.addBlock (input.data() + 301, 699);
    EXPECT_EQ (resampler.output(), input);
}

TEST (Resampling, DownsamplingAveragesTheSpannedFramesInsideEachBlock)
{
    // 44100 Hz: J = 2, so output j spans input 2j .. 2j + 2, cut at the block end.
    const std::vector<float> input { 1, 2, 3, 4, 5, 6, 7, 8 };
    MonoResampler resampler (44100.0);
    resampler.addBlock (input.data(), 5);
    resampler.addBlock (input.data() + 5, 3);
    const std::vector<float> expected { 2.0f, 4.0f, 5.0f, 7.5f };
    EXPECT_EQ (resampler.output(), expected);
}

TEST (Resampling, UpsamplingInterpolatesInsideEachBlock)
{
    // 11025 Hz: J = 0.5, positions 0, 0.5, 1, 1.5, ...
    const std::vector<float> input { 0, 2, 4, 10 };
    MonoResampler resampler (11025.0);
    resampler.addBlock (input.data(), 2);
    resampler.addBlock (input.data() + 2, 2);
    // At 1.5 the first block has no next frame, so it holds its last value (b
    // is clamped into the block); the second block starts at position 2.
    const std::vector<float> expected { 0, 1, 2, 2, 4, 7, 10, 10 };
    EXPECT_EQ (resampler.output(), expected);
}

TEST (Resampling, ReservesOnceForTheWholeOutput)
{
    const auto input = ramp (48000);
    MonoResampler resampler (48000.0);
    resampler.reserveFor (48000);
    const auto* before = resampler.output().data();
    for (int start = 0; start < 48000; start += 4096)
        resampler.addBlock (input.data() + start, std::min (4096, 48000 - start));
    EXPECT_EQ (resampler.output().data(), before);
    // ceil(48000 / J) outputs, give or take the rounding of the summed steps.
    EXPECT_NEAR (static_cast<double> (resampler.output().size()), 22050.0, 1.0);
}
} // namespace
} // namespace quorelle
