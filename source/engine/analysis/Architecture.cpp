/*
 * Picks a CreateMode from onset density and mean note length, in priority order. Over 1.5 onsets
 * per beat gives Pad, notes over 1.2 beats give Arp, under 0.75 onsets per beat gives Line, and
 * anything else stays Arp. Without melodic notes, Arp is forced unless the audio is sparse or its
 * tonic confidence reaches 0.6. For example, density 0.5 from audio alone keeps Line.
 */
#include "engine/analysis/Architecture.h"

#include "engine/records/Enumerations.h"

namespace quorelle
{
namespace
{
constexpr double busyDensity = 1.5;
constexpr double sparseDensity = 0.75;
constexpr double longNotesBeats = 1.2;
constexpr double confidentCentre = 0.6;
} // namespace

int chooseArchitecture (double density, double meanDuration, bool hasMelodicNotes, bool audioOnly,
                        double tonicConfidence)
{
    int architecture = CreateMode::Arp;
    if (density > busyDensity)
        architecture = CreateMode::Pad;
    else if (meanDuration > longNotesBeats)
        architecture = CreateMode::Arp;
    else if (density < sparseDensity)
        architecture = CreateMode::Line;

    // Drums alone, or busy audio without a clear centre, carry no line to follow.
    if (! hasMelodicNotes && (! audioOnly || (density >= sparseDensity && tonicConfidence < confidentCentre)))
        architecture = CreateMode::Arp;
    return architecture;
}

} // namespace quorelle
