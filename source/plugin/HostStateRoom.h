#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <cstdint>

// A block the host gives may carry more than we write (properties of a newer
// version, parts another tool added), and the restore keeps all of it in the
// parameter tree for every save to write back. The restore ignores a block over
// its limit whole, so what is not ours may take only the room the limit leaves
// beside the largest session: a session that grows later must never turn the
// save into a block that our own restore refuses.

// The bytes by which a written host state of `blockBytes`, whose "session"
// text takes `sessionTextBytes`, would pass `maxBlockBytes` with the text of
// an envelope of `maxEnvelopeBytes` in its place; 0 when it would not.
std::size_t bytesBeyondRoom (std::size_t blockBytes, std::size_t sessionTextBytes, std::size_t maxBlockBytes,
                             std::uint64_t maxEnvelopeBytes);

// Gives a host state tree about to be written the types our own saves write:
// "QuorelleParameters" for the tree and JUCE's "PARAM" for the child that each
// parameter is read from on a restore. The restore takes that child whatever
// its type, and a type name is no part that could be dropped, so a long one
// would otherwise come back in every save, beyond the room.
void useOurTypes (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters);

// Takes parts that are not ours out of a host state tree about to be written,
// largest first, until they add up to at least `bytes` (or none is left); each
// takes at least its own bytes off the written block. Ours are the "session"
// and option properties and, of the child that each parameter is read from on
// a restore, its type, "id" and "value". Every other property, child tree, and
// property or child of a parameter's child is one part. Returns whether it
// took any.
bool dropUnknownParts (juce::ValueTree& tree, std::size_t bytes, const juce::AudioProcessorValueTreeState& parameters);
