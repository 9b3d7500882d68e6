#pragma once

namespace quorelle
{

// The automatic architecture (CreateMode Arp, Pad or Line) for material of this
// density (onsets per beat) and mean note length (beats).
int chooseArchitecture (double density, double meanDuration, bool hasMelodicNotes, bool audioOnly,
                        double tonicConfidence);

} // namespace quorelle
