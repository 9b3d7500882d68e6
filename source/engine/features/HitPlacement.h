#pragma once

#include "engine/records/SourceRecords.h"

#include <vector>

namespace quorelle
{

// Past 90 s a frame is 1024 or 2048 samples (46 or 93 ms) from the next, while
// a bar's onset cells are about 20 ms wide: a frame's own onset rise says only
// that a hit fell somewhere in its window, and placed at the frame it can land
// three cells early. The short-hop onset functions, which the tempo reads at
// every length, say where each hit lies. So the frames of a long hop carry
// those hits instead, each where it lies:
// - a hit is either alone in a frame (hits nearer than a frame may share it)
//   or split over two neighbouring frames in the shares that put it between
//   their places, as a weighted centre;
// - the frames that carry onset evidence come in runs between empty frames: a
//   run of even length holds pairs of frames, each pair one hit; a run of odd
//   length holds hits that each sit in their own frame.
// Each hit goes to the frames nearest to it that keep to these runs. Every
// frame keeps its place and its other features; only `onset` and `lowOnset`
// change, so a session stores what it always stored. A source that keeps its
// short-hop onsets beside its frames reads its onset evidence from those
// (engine/features/SourceOnsets.h); the hits its frames carry are what a
// session saved before they were kept holds, and what is read there.
void carryShortHopHits (std::vector<FeatureFrame>& frames, int hop, const std::vector<float>& shortHopOnset,
                        const std::vector<float>& shortHopLowOnset);

// A hit located at the short hop: where it lies, in frames of the long hop
// counted from where frame 0's onset evidence is placed, and its strength
// (the sum of the short-hop values that make it).
struct OnsetHit
{
    double frame = 0.0;
    double strength = 0.0;
};

// The hits of one short-hop onset function (one value a short-hop frame): its
// rises, split where a dip falls below half of the smaller peak beside it, each
// at its weighted centre, within frames 0..frameCount - 1 of `hop`.
std::vector<OnsetHit> shortHopHits (const std::vector<float>& shortHopValues, int hop, int frameCount);

// The values of `frameCount` frames that carry `hits` (ascending) as above.
std::vector<float> framesCarrying (const std::vector<OnsetHit>& hits, int frameCount);

// Where each frame's evidence of one onset function (`strength`, its `onset`
// or `lowOnset`) lies on its file's timeline, in seconds: at the short hop
// where the frame places its evidence, at a longer hop where the runs above
// put the hit it carries.
std::vector<double> onsetEvidenceSeconds (const std::vector<FeatureFrame>& frames, double durationSeconds,
                                          float FeatureFrame::*strength);

// A share of a frame's onset evidence, and where it lies.
struct OnsetEvidence
{
    double seconds = 0.0;
    float strength = 0.0f;
};

// The onset evidence of `frames` to sum into cells, in frame order. At the
// short hop each frame gives its whole value. There a hit's rise spreads over
// the frames around it, so a hit carried at a longer hop is spread about as
// far: 40 % at its place and 30 % a short hop either side. A hit then weighs
// against the bar's strongest cell as it does at the short hop, which the
// swing's least evidence is measured against.
std::vector<OnsetEvidence> onsetEvidenceOf (const std::vector<FeatureFrame>& frames, double durationSeconds,
                                            float FeatureFrame::*strength);

} // namespace quorelle
