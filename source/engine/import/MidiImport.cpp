/*
 * Turns a Standard MIDI File into a Source. readMidiSource checks the chunk layout and limits,
 * reads each track in file order, rescales its ticks through TickScale, and files tempo and meter
 * events, controllers, pitch bends and paired notes into the source, throwing with the user's
 * message at the first refusal. After every track is in, notes and meta events are sorted. Only
 * then are the starting tempo, the duration through every tempo change and the note overview
 * derived, since the tempo needs sorted meta events and the duration needs both.
 */
#include "engine/import/MidiImport.h"

#include "engine/import/MidiChunks.h"
#include "engine/import/MidiNotePairing.h"
#include "engine/timeline/TempoMeter.h"
#include "engine/timeline/Timebase.h"

#include <algorithm>
#include <cmath>

namespace quorelle
{
namespace
{
// A meter numerator must lie between 1 and this.
constexpr int maxMeterNumerator = 32;
// The denominator is stored as a power of two, so 5 allows up to 32.
constexpr int maxMeterDenominatorPower = 5;
// Host tempos below this count as absent.
constexpr double minHostBpm = 20.0;
constexpr double defaultBpm = 120.0;
// Share of a note's level added to each overview cell after its first.
constexpr float overviewTailWeight = 0.65f;

// Converts file ticks to timeline ticks, refusing anything past the region limit.
class TickScale
{
public:
    // With 480 file ticks per quarter the factor is 2, so file tick 100 becomes timeline tick 200;
    // the division must be positive.
    explicit TickScale (int division) : factor (static_cast<double> (ticksPerQuarter) / division) {}

    std::int64_t toTicks (double fileTick) const
    {
        // A negative or NaN product fails the comparisons and is refused as well.
        const auto scaled = factor * fileTick;
        // llround would pass 983040.5 as 983041, so this refuses exactly what
        // the rounded tick would; it also catches values too large to round.
        require (scaled >= 0.0 && scaled < static_cast<double> (canonicalRegionTicks) + 0.5,
                 "Source exceeds 256 bars at 4/4 (canonical time limit).");
        return std::llround (scaled);
    }

private:
    double factor;
};

// A channel message whose data bytes are not 7-bit does not come from a valid
// file: JUCE frames it anyway, and its key or value would leave the MIDI range.
bool hasSevenBitData (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    // Starts at 1 to skip the status byte.
    for (int i = 1; i < message.getRawDataSize(); ++i)
        if (raw[i] >= 0x80)
            return false;
    return true;
}

void addMetaEvent (Source& source, std::int64_t tick, const juce::MidiMessage& message)
{
    const auto* data = message.getMetaEventData();
    if (isTempoEvent (message))
    {
        // Tempo data is three big-endian bytes of microseconds per quarter.
        require (message.getMetaEventLength() == 3, "Malformed MIDI tempo metadata.");
        // One limit covers tempo and meter events together, checked before the push so the store
        // never passes it.
        require (source.metadata.size() < maxSourceMetaEvents, "MIDI tempo/meter metadata limit exceeded.");
        const auto microseconds = (std::uint32_t (data[0]) << 16) | (std::uint32_t (data[1]) << 8) | data[2];
        source.metadata.push_back (makeTempoEvent (tick, microseconds));
        require (microseconds > 0, "Invalid zero MIDI tempo.");
        source.hasTempoMeta = true;
        // A tempo from the file counts as certain, unlike one from the host.
        source.tempoConfidence = 1.0;
    }
    else
    {
        // Meter data is numerator, denominator power and two further bytes passed on as they are.
        require (message.getMetaEventLength() == 4, "Malformed MIDI meter metadata.");
        require (data[0] != 0 && data[0] <= maxMeterNumerator && data[1] <= maxMeterDenominatorPower,
                 "Invalid MIDI meter values.");
        require (source.metadata.size() < maxSourceMetaEvents, "MIDI tempo/meter metadata limit exceeded.");
        source.metadata.push_back (makeMeterEvent (tick, data[0], data[1], data[2], data[3]));
    }
}

void addNote (Source& source, std::int64_t start, std::int64_t end, const juce::MidiMessage& message)
{
    // Two note-ons of one key at one tick, or two ticks that rescaling maps to
    // one, leave a note that never sounds: it is dropped, the rest imported.
    if (end == start)
        return;
    require (end > start, "MIDI contains a zero-length or reversed note.");
    require (source.notes.size() < maxSourceNotes, "Source note limit (8192) exceeded.");

    const auto velocity = static_cast<int> (message.getVelocity());
    const auto pitch = message.getNoteNumber();
    const auto channel = message.getChannel();
    source.notes.push_back ({ start, end, pitch, velocity, channel });

    // Velocity scaled to the range 0 to 1.
    const auto level = velocity / 127.0;
    // The pitch-class profile sums level times duration in timeline ticks over every channel
    // except drums.
    if (channel != drumChannel)
        source.pitches[static_cast<std::size_t> (pitch % 12)] += level * static_cast<double> (end - start);
    // Onsets fold every bar onto one 4/4 bar's grid: a note starting halfway through any bar adds
    // to cell gridCellsPerBar / 2, rounded down.
    source.onsets[static_cast<std::size_t> ((start % ticksPer44Bar) * gridCellsPerBar / ticksPer44Bar)] +=
        static_cast<float> (level);
}

void readTrack (Source& source, const juce::MidiMessageSequence& track, const TickScale& scale)
{
    // Off times are held per event index, set for note-ons that were paired; they are file ticks,
    // rescaled below like every other time.
    const auto offTimes = noteOffTimes (track);

    for (int i = 0; i < track.getNumEvents(); ++i)
    {
        const auto& message = track.getEventPointer (i)->message;
        const auto tick = scale.toTicks (message.getTimeStamp());
        // Every event lengthens the source, meta and control events included, not only notes.
        source.length = std::max (source.length, tick);

        const auto status = message.getRawData()[0];
        // Only channel statuses, 0x80 to 0xef, are checked.
        if (status >= 0x80 && status < 0xf0)
            require (hasSevenBitData (message), "Only valid SMF Type 0 / Type 1 MIDI is supported.");

        // Tempo and meter are tried first; kinds matched by none of these branches, note-offs
        // among them, are skipped, and note-offs count only through the pairing.
        if (isTempoEvent (message) || isMeterEvent (message))
        {
            addMetaEvent (source, tick, message);
        }
        else if (message.isController())
        {
            require (source.controls.size() < maxSourceControls, "MIDI control limit exceeded.");
            source.controls.push_back (
                { tick, message.getChannel(), message.getControllerNumber(), message.getControllerValue() });
        }
        else if (message.isPitchWheel())
        {
            require (source.bends.size() < maxSourceBends, "MIDI pitch-bend limit exceeded.");
            source.bends.push_back ({ tick, message.getChannel(), message.getPitchWheelValue() });
        }
        else if (message.isNoteOn())
        {
            const auto& offTime = offTimes[static_cast<std::size_t> (i)];
            require (offTime.has_value(), "MIDI contains a note without a note-off.");
            // Start and end are rounded separately, so two close file ticks can meet and the note
            // is then dropped in addNote.
            addNote (source, tick, scale.toTicks (*offTime), message);
        }
    }
}

void applyTempoRules (Source& source, double hostBpm)
{
    if (! source.hasTempoMeta)
    {
        // A usable host tempo gives half confidence; without one, 120 is taken at full confidence.
        const bool hostUsable = hostBpm >= minHostBpm;
        source.tempo = hostUsable ? hostBpm : defaultBpm;
        source.tempoConfidence = hostUsable ? 0.5 : 1.0;
        return;
    }

    // The last tempo event at tick 0 sets the tempo; later ones do not.
    source.tempo = defaultBpm;
    // With no tempo event at tick 0 the tempo stays 120; the last one winning relies on
    // readMidiSource sorting the metadata first.
    for (const auto& event : source.metadata)
        if (event.tick == 0 && isTempoEvent (event.message))
            source.tempo = 60.0 / tempoSecondsPerQuarter (event.message);
}

double durationThroughTempoEvents (const Source& source)
{
    // Starts at the tick-0 tempo, so a tempo event at tick 0 adds a segment of zero length.
    double bpm = source.tempo;
    std::int64_t previousTick = 0;
    double seconds = 0.0;
    const auto tickRate = static_cast<double> (ticksPerQuarter);

    for (const auto& event : source.metadata)
    {
        if (! isTempoEvent (event.message))
            continue;
        // Tempo events past the source's last event do not count; breaking here relies on the tick
        // order.
        if (event.tick > source.length)
            break;
        seconds += static_cast<double> (event.tick - previousTick) * 60.0 / (bpm * tickRate);
        const auto secondsPerQuarter = tempoSecondsPerQuarter (event.message);
        // A non-positive seconds per quarter keeps the previous tempo.
        if (secondsPerQuarter > 0.0)
            bpm = 60.0 / secondsPerQuarter;
        previousTick = event.tick;
    }
    // For 1920 ticks at 120 bpm with no tempo events: 1920 × 60 / (120 × 960) = 1 second.
    return static_cast<double> (source.length - previousTick) * 60.0 / (bpm * tickRate) + seconds;
}

void drawNoteOverview (Source& source)
{
    source.waveform.fill (0.0f);
    if (source.length <= 0)
        return;

    // Maps a tick to one of 256 cells in proportion to the source's length; a note ending at the
    // last tick gives 256 and is clamped to 255.
    const auto cellOf = [&source] (std::int64_t tick)
    { return std::clamp<std::int64_t> (tick * 256 / source.length, 0, 255); };

    for (const auto& note : source.notes)
    {
        const auto first = cellOf (note.start);
        const auto last = std::max (first, cellOf (note.end));
        const auto level = static_cast<float> (note.velocity / 127.0);
        source.waveform[static_cast<std::size_t> (first)] += level;
        // With a length of 3840, a note from 0 to 960 at velocity 127 adds 1.0 to cell 0 and 0.65
        // to cells 1 to 64.
        for (auto cell = first + 1; cell <= last; ++cell)
            source.waveform[static_cast<std::size_t> (cell)] += overviewTailWeight * level;
    }

    // Scaled so the loudest cell is 1; with no level at all the cells stay zero.
    const auto peak = *std::max_element (source.waveform.begin(), source.waveform.end());
    if (peak > 0.0f)
        for (auto& cell : source.waveform)
            cell /= peak;
}
} // namespace

void readMidiSource (const void* bytes, std::size_t size, Source& source, double hostBpm, const CancelTest& isCancelled)
{
    source.hostTempo = hostBpm;

    const auto layout = readSmfLayout (bytes, size);
    // Type 2 passes readSmfLayout but is refused here; since require throws, layout is never read
    // when empty.
    require (layout.has_value() && layout->fileType <= 1, "Only valid SMF Type 0 / Type 1 MIDI is supported.");
    // A positive division also keeps TickScale's factor finite.
    require (layout->division > 0, "SMPTE MIDI time division needs explicit conversion; import PPQ MIDI.");
    require (layout->tracks.size() <= static_cast<std::size_t> (maxMidiTracks), "MIDI contains too many tracks.");

    const TickScale scale (layout->division);

    for (const auto& chunk : layout->tracks)
    {
        // Cancellation is checked once per track, before its events are counted.
        throwIfCancelled (isCancelled);
        // Counted before JUCE builds the events, so an oversized track is
        // refused without being held in memory.
        require (countTrackEvents (chunk.data, chunk.size, maxMidiEventsPerTrack) <= maxMidiEventsPerTrack,
                 "MIDI event limit exceeded.");
        // In file order: a note that starts and ends on one tick is paired
        // with its own note-off and dropped as zero-length.
        const auto track = readTrackInFileOrder (chunk);
        require (track.getNumEvents() <= maxMidiEventsPerTrack, "MIDI event limit exceeded.");
        readTrack (source, track, scale);
    }

    // Checked across all tracks together, after every one is read.
    require (! source.notes.empty(), "MIDI has no playable notes.");
    sortNotes (source.notes);
    sortMetaEvents (source.metadata);
    applyTempoRules (source, hostBpm);
    source.durationSeconds = durationThroughTempoEvents (source);
    drawNoteOverview (source);
    // The same fixed value for every MIDI source.
    source.harmonicRatio = 0.85;
}

} // namespace quorelle
