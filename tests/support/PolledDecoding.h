#pragma once

#include "engine/import/AudioDecoding.h"
#include "support/FailureText.h"

#include <string>

namespace quorelle::test
{

struct PolledDecoding
{
    std::string failure; // "" when the decoding succeeds
    int polls = 0;       // of the cancellation test
};

// Decodes the bytes (of the format `file` names) with a cancellation test
// that holds from its `cancelAtPoll`th poll on: a decoding refused before that
// poll was refused without the work that a cancel there would have cut short.
inline PolledDecoding decodeCancellingAtPoll (const juce::File& file, const juce::MemoryBlock& bytes, int cancelAtPoll)
{
    PolledDecoding result;
    result.failure = failureText (
        [&] { decodeAudio (file, bytes, [&result, cancelAtPoll] { return ++result.polls >= cancelAtPoll; }); });
    return result;
}

} // namespace quorelle::test
