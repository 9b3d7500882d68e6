#pragma once

#include "engine/features/HitPlacement.h"
#include "engine/records/SourceRecords.h"

#include <vector>

namespace quorelle
{

// Where the onset evidence of an audio source lies. Cells of a bar are about
// 20 ms wide; a frame of the short hop is 23 ms from the next, one of a file
// past 90 s or 180 s 46 or 93 ms. Such a file keeps the onset strengths of its
// short-hop frames (the ones its tempo is read from) beside its frames, and
// its onset evidence is read from those: a file of any length reads as one of
// 90 s or less does. A session saved before they were kept reads the frames
// of its long files as engine/features/HitPlacement.h says.

// Keeps the short-hop onset strengths `onset` and `lowOnset` (one value each
// a short-hop frame) in `source`, each to two significant digits. Where they
// lie is what the evidence needs exactly; their strengths to within 5 % read
// the same swing and groove to 0.001 on whole songs, and take a few
// characters each where the session stores them: the sessions of stems that
// fit the envelope before they were kept still fit it.
void keepShortHopOnsets (Source& source, const std::vector<float>& onset, const std::vector<float>& lowOnset);

// `strength` (0 or more) to two significant digits, as the nearest float.
float keptOnsetStrength (float strength);

// Which of a source's two onset strengths: the whole band's or the low band's (kick).
enum class OnsetBand
{
    whole,
    low
};

// The onset evidence of one band of `source` to sum into cells, in frame
// order: each kept short-hop frame's value where that frame places it, or
// without them its frames' (onsetEvidenceOf). Frames whose value is 0 may be
// left out; they add nothing.
std::vector<OnsetEvidence> sourceOnsetEvidence (const Source& source, OnsetBand band);

// The peaks of `source`'s whole-band onset strength, where they lie, in frame
// order: every frame but the first and the last whose strength is above
// `threshold`, above that of the frame before and at least that of the frame
// after. Over its short-hop frames when it keeps them, else over its frames.
std::vector<OnsetEvidence> onsetPeaksOf (const Source& source, float threshold);

} // namespace quorelle
