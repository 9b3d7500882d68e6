#include "BenchAudioFiles.h"

#include "support/AudioFixtures.h"

namespace quorelle::bench
{
namespace
{
constexpr double rateHz = 48000.0;

// One second of the file; written a second at a time, so that making the file
// takes little memory and an import's peak stands out.
test::Pcm second (int index)
{
    auto pcm = test::clickTrack (124.0, 1.0, rateHz, 2);
    const double roots[] = { 110.0, 146.83, 130.81, 164.81 };
    const auto root = roots[index % 4];
    for (const auto ratio : { 1.0, 1.25, 1.5, 2.0 })
        test::addSine (pcm, root * ratio, 0.08f);
    return pcm;
}
} // namespace

juce::File stereoWav (int seconds)
{
    auto target = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("quorelle-bench-" + juce::String (seconds) + "s-48k-24bit.wav");
    const auto expectedBytes = static_cast<juce::int64> (seconds * rateHz) * 6;
    if (target.getSize() > expectedBytes)
        return target;

    target.deleteFile();
    auto* stream = new juce::FileOutputStream (target);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, rateHz, 2, 24, {}, 0));
    for (int index = 0; index < seconds; ++index)
    {
        const auto pcm = second (index);
        const float* planes[] = { pcm.channels[0].data(), pcm.channels[1].data() };
        writer->writeFromFloatArrays (planes, 2, pcm.frames());
    }
    return target;
}

} // namespace quorelle::bench
