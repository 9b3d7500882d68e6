#pragma once

#include <cstdint>
#include <vector>

namespace quorelle
{

inline constexpr double analysisRateHz = 22050.0;

// Converts a mono signal arriving in blocks to the 22050 Hz analysis rate. The
// read position advances by rate / 22050 input frames per output sample. From a
// ratio of 1.5 down, each output is the mean of the input frames it spans inside
// the current block (a box filter); below that it interpolates linearly, taking
// the previous block's last frame when the position falls just before a block.
class MonoResampler
{
public:
    explicit MonoResampler (double inputRateHz);

    // Reserves the whole output for `inputFrames` frames of input at once.
    void reserveFor (std::int64_t inputFrames);

    void addBlock (const float* mono, int count);

    const std::vector<float>& output() const noexcept { return samples; }
    std::vector<float> takeOutput() { return std::move (samples); }

private:
    double step;
    double readPosition = 0.0;
    std::int64_t blockStart = 0;
    float previousLast = 0.0f;
    std::vector<float> samples;
};

} // namespace quorelle
