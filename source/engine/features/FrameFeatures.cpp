/*
 * Turns each analysis frame's harmonic and percussive spectra into a FeatureFrame: level, centroid
 * and flatness copied from the spectral frames, register energy, tuned chroma and the most salient
 * bass pitch from the harmonic row, and raw onset and kick values from the percussive row's rise
 * over the frame before. frameFeatures builds a per-bin table once and runs featuresOfFrame over
 * chunks of frames in parallel. Only after every frame is done does it apply the local-mean
 * thresholds, since each threshold reads raw values on both sides of its frame.
 */
#include "engine/features/FrameFeatures.h"

#include "engine/features/SpectralPeaks.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorelle
{
namespace
{
// Bins 0 and 1 are skipped, and the top stays one below the row's last bin so the peak tests'
// reads at k - 1 and k + 1 stay inside a row.
constexpr int firstFeatureBin = 2;
constexpr int lastFeatureBin = spectrumBins - 2; // 1022

// Percussive rises: the kick band counts extra, the middle band as it is.
constexpr double lowBandFromHz = 38.0;
constexpr double lowBandToHz = 160.0;
constexpr double midBandToHz = 2400.0;
constexpr double lowRiseWeight = 1.6;

// The bins whose percussive rises count: the kick band, then the middle band,
// found by the same test on each bin's frequency as a pass over every bin.
struct RiseBands
{
    int firstLow = 0;
    int lastLow = 0;
    int lastMid = 0;
};

// Runs at compile time. firstLow is the first bin at or above 38 Hz, lastLow the last at most 160
// Hz, and lastMid the last at most 2400 Hz.
constexpr RiseBands findRiseBands()
{
    RiseBands bands;
    int k = firstFeatureBin;
    while (binFrequencyHz (k) < lowBandFromHz)
        ++k;
    bands.firstLow = k;
    while (binFrequencyHz (k + 1) <= lowBandToHz)
        ++k;
    bands.lastLow = k;
    while (binFrequencyHz (k + 1) <= midBandToHz)
        ++k;
    bands.lastMid = k;
    return bands;
}

constexpr auto riseBands = findRiseBands();
// rawOnsetsOfFrame reads the previous row at k + 1 for every k up to lastMid.
static_assert (riseBands.lastMid < lastFeatureBin);

// Register bands of seven semitones from MIDI 24.
constexpr double registerFromHz = 32.0;
constexpr double registerToHz = 4400.0;
constexpr float minRegisterMagnitude = 1e-7f;
constexpr double registerBaseNote = 24.0;
constexpr double registerBandSemitones = 7.0;
constexpr int lastRegisterBand = 11;

// Chroma from harmonic peaks close to a tuned semitone.
constexpr double chromaFromHz = 45.0;
constexpr double chromaToHz = 3600.0;
constexpr double chromaPitchTolerance = 0.38;

// Onset functions.
constexpr double lowOnsetWeight = 1.45;
constexpr double onsetHarmonicWeight = 0.25;
constexpr double lowHarmonicWeight = 0.2;
constexpr double highFluxWeight = 0.35;
constexpr double sumGuard = 1e-9;
constexpr int framesPerCancelPoll = 8;
constexpr int framesPerChunk = 32; // a multiple of framesPerCancelPoll

// Low pitch salience over MIDI 28..60.
constexpr int lowestBassNote = 28;
constexpr int highestBassNote = 60;
constexpr int firstOvertone = 2;
constexpr int lastOvertone = 5;
constexpr double overtoneShare = 0.3;
constexpr double fundamentalShare = 0.7;
constexpr int subharmonicCheckFromNote = 40;
constexpr double subharmonicRatio = 0.55;
constexpr double subharmonicPenalty = 0.35;
constexpr double clarityScale = 12.0;

// Adaptive thresholds.
constexpr int thresholdReach = 7;
constexpr double onsetThresholdWeight = 0.75;
constexpr double lowThresholdWeight = 0.8;

// What the per-bin tests of a frame need, computed once per call.
struct BinTable
{
    std::vector<double> hz;
    std::vector<int> registerBand;    // -1 outside the register range
    std::vector<double> chromaWeight; // 1 / sqrt(f)
};

// Bins outside the feature range keep frequency 0 and band -1 and are never read.
BinTable binTable (double tuning)
{
    BinTable table;
    table.hz.resize (static_cast<std::size_t> (spectrumBins));
    table.registerBand.assign (static_cast<std::size_t> (spectrumBins), -1);
    table.chromaWeight.resize (static_cast<std::size_t> (spectrumBins));
    for (int k = firstFeatureBin; k <= lastFeatureBin; ++k)
    {
        const auto index = static_cast<std::size_t> (k);
        const auto f = binFrequencyHz (k);
        table.hz[index] = f;
        table.chromaWeight[index] = std::sqrt (f);
        if (f >= registerFromHz && f <= registerToHz)
        {
            // The cast truncates toward zero and the clamp caps the top. At tuning 0, 440 Hz is
            // pitch 69, and (69 - 24) / 7 = 6.4 gives band 6. 4400 Hz, near pitch 108.9, gives
            // 12.1 and is clamped to 11.
            const auto band = static_cast<int> ((midiPitchOf (f) - tuning - registerBaseNote) / registerBandSemitones);
            table.registerBand[index] = std::clamp (band, 0, lastRegisterBand);
        }
    }
    return table;
}

struct Salience
{
    double best = 0.0;
    double second = 0.0;
    int bestNote = -1;
};

// Scores every tuned note from MIDI 28 to 60 by the harmonic peaks at its fundamental and
// overtones. Keeps the best score, the runner-up and the best note; bestNote stays -1 when no note
// scores above zero.
Salience lowPitchSalience (const float* harmonic, double tuning)
{
    Salience result;
    for (int note = lowestBassNote; note <= highestBassNote; ++note)
    {
        const auto f0 = 440.0 * std::pow (2.0, (note + tuning - 69.0) / 12.0);
        const auto fundamental = peakMagnitudeNear (f0, harmonic);
        double overtones = 0.0;
        for (int m = firstOvertone; m <= lastOvertone; ++m)
            overtones += peakMagnitudeNear (m * f0, harmonic) / m;
        // The score lies between 0.7 and 1.0 times the fundamental, rising with the share held by
        // the 1/m-weighted overtones. With fundamental 1 and overtones 1 it is 0.3 x 0.5 + 0.7 =
        // 0.85. No fundamental peak gives 0.
        auto s = (overtones * overtoneShare / (overtones + fundamental + sumGuard) + fundamentalShare) * fundamental;
        // From note 40 up, a peak an octave below that exceeds 0.55 of the fundamental cuts this
        // note's score to 0.35 of itself.
        if (note >= subharmonicCheckFromNote && peakMagnitudeNear (f0 / 2.0, harmonic) > subharmonicRatio * fundamental)
            s *= subharmonicPenalty;

        // Strict comparison: on a tie the lower note stays best and the equal score becomes the
        // runner-up.
        if (s > result.best)
        {
            result.second = result.best;
            result.best = s;
            result.bestNote = note;
        }
        else
        {
            result.second = std::max (result.second, s);
        }
    }
    return result;
}

// max(value[i] - weight x mean of the values around i, 0) for every frame.
std::vector<double> aboveLocalMean (const std::vector<double>& values, double weight)
{
    const auto count = static_cast<int> (values.size());
    std::vector<double> result (values.size());
    for (int i = 0; i < count; ++i)
    {
        // Up to seven frames each side, clipped at the ends, so edge frames average fewer values;
        // an empty input gives an empty result.
        const auto first = std::max (i - thresholdReach, 0);
        const auto last = std::min (i + thresholdReach, count - 1);
        double sum = 0.0;
        for (int j = first; j <= last; ++j)
            sum += values[static_cast<std::size_t> (j)];
        const auto mean = sum / (last - first + 1);
        result[static_cast<std::size_t> (i)] = std::max (values[static_cast<std::size_t> (i)] - weight * mean, 0.0);
    }
    return result;
}

// Frame i's values from its harmonic and percussive rows and the percussive row
// before it; its raw onset and low-band values go to `rawOnset` and `rawLow`.
FeatureFrame featuresOfFrame (const SpectralFrames& frames, const HarmonicPercussive& split, const BinTable& table,
                              double tuningSemitones, int i, const float* previousPercussive, double& rawOnset,
                              double& rawLow)
{
    const auto index = static_cast<std::size_t> (i);
    const auto* H = split.harmonicRow (i);
    const auto* P = split.percussiveRow (i);

    FeatureFrame frame;
    frame.time = static_cast<double> (i) * frames.hop / 22050.0;
    frame.rms = frames.rms[index];
    frame.centroid = frames.centroid[index];
    frame.flatness = frames.flatness[index];

    const auto raw = rawOnsetsOfFrame (H, P, previousPercussive, frames.highFlux[index]);
    rawOnset = raw.onset;
    rawLow = raw.low;
    std::array<double, 12> bands {};
    std::array<double, 12> chroma {};
    for (int k = firstFeatureBin; k <= lastFeatureBin; ++k)
    {
        const auto bin = static_cast<std::size_t> (k);
        const auto f = table.hz[bin];
        if (table.registerBand[bin] >= 0 && H[k] > minRegisterMagnitude)
            bands[static_cast<std::size_t> (table.registerBand[bin])] += H[k];

        // Only local maxima of the harmonic row between 45 and 3600 Hz count. Their pitch is taken
        // at k shifted by peakBinOffset.
        if (f >= chromaFromHz && f <= chromaToHz && H[k] > H[k - 1] && H[k] > H[k + 1])
        {
            const auto offset = peakBinOffset (H[k - 1], H[k], H[k + 1]);
            const auto pitch = midiPitchOf (binFrequencyHz (k + offset)) - tuningSemitones;
            const auto nearest = std::lround (pitch);
            // A peak counts only within 0.38 semitone of a tuned semitone: pitch 57.3 adds to
            // class 9, while 57.45 is dropped. The double modulo keeps the class in 0..11 even for
            // a negative rounded pitch.
            if (std::abs (pitch - static_cast<double> (nearest)) <= chromaPitchTolerance)
                chroma[static_cast<std::size_t> (((nearest % 12) + 12) % 12)] += H[k] / table.chromaWeight[bin];
        }
    }

    for (std::size_t c = 0; c < 12; ++c)
    {
        frame.registerBands[c] = static_cast<float> (bands[c]);
        frame.chroma[c] = static_cast<float> (chroma[c]);
    }

    const auto salience = lowPitchSalience (H, tuningSemitones);
    const auto harmonicSum = raw.harmonicSum;
    if (salience.bestNote >= 0 && harmonicSum > sumGuard)
    {
        // Clarity is the best note's lead over the runner-up, scaled down when its salience is
        // small next to the harmonic sum. Best 0.5, second 0.25 and sum 10 give 0.5 x min(0.6, 1)
        // = 0.3. Without a best note or harmonic energy, clarity and bass chroma are left
        // untouched.
        const auto separation = std::clamp ((salience.best - salience.second) / (salience.best + sumGuard), 0.0, 1.0);
        frame.clarity =
            static_cast<float> (separation * std::min (salience.best * clarityScale / (harmonicSum + sumGuard), 1.0));
        // Only the best note's pitch class receives a value, its salience score.
        frame.bassChroma[static_cast<std::size_t> (salience.bestNote % 12)] = static_cast<float> (salience.best);
    }
    return frame;
}
} // namespace

RawOnsets rawOnsetsOfFrame (const float* harmonic, const float* percussive, const float* previousPercussive,
                            float highFlux)
{
    double percussiveSum = 0.0;
    double lowSum = 0.0;
    double midSum = 0.0;
    RawOnsets raw;
    for (int k = firstFeatureBin; k <= lastFeatureBin; ++k)
    {
        raw.harmonicSum += harmonic[k];
        percussiveSum += percussive[k];
    }
    for (int k = riseBands.firstLow; k <= riseBands.lastMid; ++k)
    {
        // A rise is measured against the largest of three neighbouring bins in the frame before,
        // so energy drifting by one bin does not count as an onset.
        const auto before = std::max ({ previousPercussive[k - 1], previousPercussive[k], previousPercussive[k + 1] });
        const auto rise = std::max (static_cast<double> (percussive[k]) - before, 0.0);
        if (k <= riseBands.lastLow)
            lowSum += lowRiseWeight * rise;
        else
            midSum += rise;
    }
    // A kick-band rise weighs 1.6 x 1.45 = 2.32 times a middle-band rise. Harmonic energy enters
    // the divisor at a quarter, so sustained tones damp the value less than percussive level does.
    // sumGuard keeps a silent frame finite.
    raw.onset =
        (lowOnsetWeight * lowSum + midSum) / (onsetHarmonicWeight * raw.harmonicSum + percussiveSum + sumGuard) +
        highFluxWeight * highFlux;
    // The kick value leaves out the middle band, the 1.45 weight and the high flux, and divides by
    // a fifth of the harmonic sum.
    raw.low = lowSum / (lowHarmonicWeight * raw.harmonicSum + percussiveSum + sumGuard);
    return raw;
}

std::vector<double> thresholdedOnsets (const std::vector<double>& rawOnset)
{
    return aboveLocalMean (rawOnset, onsetThresholdWeight);
}

std::vector<double> thresholdedLowOnsets (const std::vector<double>& rawLow)
{
    return aboveLocalMean (rawLow, lowThresholdWeight);
}

std::vector<FeatureFrame> frameFeatures (const SpectralFrames& frames, const HarmonicPercussive& split,
                                         double tuningSemitones, const CancelTest& isCancelled,
                                         const ParallelFor& parallel)
{
    const auto count = static_cast<std::size_t> (frames.frameCount);
    const auto table = binTable (tuningSemitones);
    // Frame 0 has no predecessor, so its whole percussive magnitude in the rise bands counts as
    // rise against this zero row.
    const std::vector<float> silentRow (static_cast<std::size_t> (spectrumBins), 0.0f);
    std::vector<FeatureFrame> features (count);
    std::vector<double> rawOnset (count);
    std::vector<double> rawLow (count);

    // Each frame writes only its own slots and reads the previous percussive row from the finished
    // split. Chunks therefore share no written state, and results do not depend on scheduling.
    forEachChunk (parallel, chunksCovering (frames.frameCount, framesPerChunk),
                  [&] (int chunk)
                  {
                      const auto first = chunk * framesPerChunk;
                      const auto last = std::min (first + framesPerChunk, frames.frameCount);
                      for (int i = first; i < last; ++i)
                      {
                          // Because 32 is a multiple of 8, every chunk polls at its first frame
                          // and at every eighth after.
                          if (i % framesPerCancelPoll == 0)
                              throwIfCancelled (isCancelled);
                          const auto index = static_cast<std::size_t> (i);
                          const auto* previousPercussive = i > 0 ? split.percussiveRow (i - 1) : silentRow.data();
                          features[index] = featuresOfFrame (frames, split, table, tuningSemitones, i,
                                                             previousPercussive, rawOnset[index], rawLow[index]);
                      }
                  });

    const auto onset = thresholdedOnsets (rawOnset);
    const auto lowOnset = thresholdedLowOnsets (rawLow);
    for (std::size_t i = 0; i < count; ++i)
    {
        features[i].onset = static_cast<float> (onset[i]);
        features[i].lowOnset = static_cast<float> (lowOnset[i]);
    }
    return features;
}

} // namespace quorelle
