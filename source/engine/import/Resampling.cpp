/*
 * Resamples a mono signal, fed in blocks, into one growing output vector. readPosition and
 * blockStart are counted in input frames across all blocks, so output positions need not line up
 * with block edges. Each addBlock emits every output whose position falls before the block's end,
 * then keeps the block's last frame for interpolating across the next boundary.
 */
#include "engine/import/Resampling.h"

#include "engine/support/LargeBuffers.h"

#include <algorithm>
#include <cmath>

namespace quorelle
{
namespace
{
constexpr double boxFilterFromRatio = 1.5;
constexpr std::int64_t reserveSlackSamples = 16;
} // namespace

MonoResampler::MonoResampler (double inputRateHz) : step (inputRateHz / analysisRateHz) {}

void MonoResampler::reserveFor (std::int64_t inputFrames)
{
    // E.g. 44100 Hz input gives step 2, so 1000 frames reserve ceil(500) + 16 = 516 samples.
    const auto expected = static_cast<std::int64_t> (std::ceil (static_cast<double> (inputFrames) / step));
    reserveLarge (samples, static_cast<std::size_t> (std::max<std::int64_t> (expected, 0) + reserveSlackSamples));
}

void MonoResampler::addBlock (const float* mono, int count)
{
    if (count <= 0)
        return;

    const auto start = static_cast<double> (blockStart);
    const auto end = start + count;
    const auto lastIndex = static_cast<double> (count - 1);

    if (step >= boxFilterFromRatio)
    {
        while (readPosition < end)
        {
            const auto offset = readPosition - start;
            const auto first = std::clamp (std::floor (offset), 0.0, lastIndex);
            // The span is clamped to this block, so a span that crosses into the next block
            // averages only the frames here.
            const auto last = std::clamp (std::floor (offset + step), first, lastIndex);
            double sum = 0.0;
            for (auto i = static_cast<int> (first); i <= static_cast<int> (last); ++i)
                sum += mono[i];
            samples.push_back (static_cast<float> (sum / (last - first + 1.0)));
            readPosition += step;
        }
    }
    else
    {
        while (readPosition < end)
        {
            const auto offset = readPosition - start;
            const auto q = std::floor (offset);
            // q is negative only when the position lies between the previous block's last frame
            // and this block's first.
            const auto a = q < 0.0 ? previousLast : mono[static_cast<int> (std::min (q, lastIndex))];
            const auto b = mono[static_cast<int> (std::clamp (q + 1.0, 0.0, lastIndex))];
            samples.push_back (a + (b - a) * static_cast<float> (offset - q));
            readPosition += step;
        }
    }

    previousLast = mono[count - 1];
    blockStart += count;
}

} // namespace quorelle
