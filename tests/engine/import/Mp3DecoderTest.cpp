#include "engine/import/AudioDecoding.h"
#include "engine/import/SourceImport.h"
#include "support/AudioFixtures.h"
#include "support/FailureText.h"

#include <gtest/gtest.h>

namespace quorelle
{
namespace
{
// JUCE's MP3 decoder compiles from a patched copy (cmake/patches): the bands
// above the last one in which the right channel has values are coded as
// intensity stereo, and when that last one is the top band there are none,
// where the decoder began one at the end of the spectrum and wrote past its
// arrays. A fuzzer found this file doing so; it is refused with the decoder's
// message, and in the checking build no sanitizer reports anything on the way.
TEST (Mp3Decoder, AFrameWithoutIntensityStereoBandsStaysWithinTheDecodersArrays)
{
    const auto file = test::committedAudioFixture ("damaged-intensity-stereo.mp3");
    EXPECT_EQ (test::failureText ([&] { importSource (file, 0.0, {}); }), nonFiniteSamplesMessage);
}
} // namespace
} // namespace quorelle
