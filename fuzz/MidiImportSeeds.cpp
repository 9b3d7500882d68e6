// Writes the starting corpus of the MIDI fuzzer: small valid files of both
// types plus the awkward cases the unit tests cover.

#include "SeedFolder.h"
#include "support/SmfBuilder.h"

using quorelle::test::Bytes;
using quorelle::test::SmfBuilder;
using quorelle::test::TrackBuilder;

int main (int argc, char** argv)
{
    quorelle::fuzz::SeedFolder seeds (argc, argv);
    if (! seeds.isReady())
        return 1;
    const auto write = [&seeds] (const Bytes& bytes) { seeds.write (bytes.data(), bytes.size()); };

    TrackBuilder melody;
    melody.note (0, 480, 1, 60, 100).note (480, 960, 1, 64, 90).note (960, 1920, 1, 67, 80);
    melody.controller (0, 1, 7, 100).pitchBend (240, 1, 9000);

    TrackBuilder conductor;
    conductor.tempo (0, 500000).timeSignature (0, 7, 3).tempo (1920, 1000000);

    TrackBuilder drums;
    drums.note (0, 10, 10, 36, 127).note (480, 490, 10, 38, 100);

    TrackBuilder repeatedKey; // two note-ons of one key at one tick
    repeatedKey.noteOn (0, 2, 62, 90).noteOn (0, 2, 62, 90).noteOff (240, 2, 62);

    TrackBuilder runningStatus;
    runningStatus.raw (0, { 0x90, 60, 100 }).raw (120, { 62, 100 }).raw (240, { 60, 0 }).raw (360, { 62, 0 });

    write (SmfBuilder (480, 0).track (melody).bytes());
    write (SmfBuilder (960).track (conductor).track (melody).track (drums).bytes());
    write (SmfBuilder (96).track (repeatedKey).chunk ("XFIH", { 1, 2, 3 }).track (runningStatus).bytes());
    write (SmfBuilder (-6136).track (melody).bytes());
    write (SmfBuilder (480, 2).track (melody).bytes());
    return 0;
}
