/*
 * Renders the preview once per block. claimSlots picks up newly published composition and source
 * slots, and planBlock reads the shared atomics once into a BlockPlan of tempo, sync, role mask
 * and levels, moving the play position when needed. Each sample then takes due live MIDI events,
 * steps the composition, mixes the voices, smooths the gains, adds the source audio and soft-clips
 * the result. previewTick, nextEvent and the voices persist across blocks, and oscillatorsOf stays
 * parallel to voices by index. publishPositions runs after render and reports where both players
 * stand.
 */
#include "plugin/audio/PreviewSynth.h"

#include "plugin/audio/PreviewTimbre.h"

#include <algorithm>
#include <cmath>

namespace quorelle
{

namespace
{
// Composition ticks per quarter note, giving ticksPerSample = bpm * 960 / (rate * 60); 120 BPM at
// 48 kHz gives 0.04 ticks per sample.
constexpr double ticksPerQuarter = 960.0;
// A releasing voice whose level falls below this is freed.
constexpr float silentLevel = 0.0002f;
constexpr float previewGainScale = 0.24f;
constexpr float sourceGainScale = 0.45f;
// A synced preview jumps to the host only when they differ by more than 1.5 blocks of ticks, and
// never by less than 2 ticks; 512 samples at 0.04 ticks per sample allow 30.72 ticks.
constexpr double minimumResyncTicks = 2.0;
constexpr double resyncBlocks = 1.5;

// "preview.level" and the per-role levels: anything but a number from 0 up
// silences, and nothing is louder than 1.
float levelTarget (float value)
{
    return std::isfinite (value) && value >= 0.0f ? std::min (1.0f, value) : 0.0f;
}

// Pan in -1..1. Role 0 sits centred, role 1 goes 0.28 left or right by pitch parity, and any other
// role goes 0.55 to the opposite side.
float panOf (int pitch, int role)
{
    const bool odd = (pitch & 1) != 0;
    if (role == 0)
        return 0.0f;
    if (role == 1)
        return odd ? 0.28f : -0.28f;
    return odd ? -0.55f : 0.55f;
}

// Keeps an oscillator phase within [0, 2 pi); the second branch is only taken
// by notes above half the sample rate.
void advancePhase (double& phase, double step)
{
    phase += step;
    if (phase >= fastsine::twoPi)
    {
        phase -= fastsine::twoPi;
        if (phase >= fastsine::twoPi)
            phase = std::fmod (phase, fastsine::twoPi);
    }
}

// Bit role of mask; the default mask 7 holds roles 0, 1 and 2.
bool hasRole (int mask, int role)
{
    return ((mask >> role) & 1) != 0;
}
} // namespace

// What planBlock decides for one block. bpm, tempoIndex and ticksPerSample keep changing inside
// advanceComposition as the composition crosses tempo events or loops.
struct PreviewSynth::BlockPlan
{
    const PlaybackSlot* slot = nullptr;
    const SourceAudioSlot* source = nullptr;
    bool playing = false;
    bool sync = false;
    double bpm = 120.0;
    double ticksPerSample = 0.0;
    int tempoIndex = 0;
    int mask = 7;
    std::array<float, previewRoleCount> levelTargets {};
    float gainTarget = 0.0f;
    bool sourceOn = false;
    float sourceGain = 0.0f;
    double sourceStep = 0.0;
};

// The pointers start at the default atomics so render can read them before setLevelSources is
// called.
PreviewSynth::PreviewSynth()
    : levelValue (&defaultLevel), syncValue (&defaultSync),
      roleLevelValues { &defaultRoleLevel, &defaultRoleLevel, &defaultRoleLevel }
{
}

void PreviewSynth::setLevelSources (const std::atomic<float>* previewLevel, const std::atomic<float>* previewSync,
                                    const std::array<const std::atomic<float>*, previewRoleCount>& roleLevels)
{
    // A null source keeps the default, so the pointers are never null.
    levelValue = previewLevel != nullptr ? previewLevel : &defaultLevel;
    syncValue = previewSync != nullptr ? previewSync : &defaultSync;
    for (int r = 0; r < previewRoleCount; ++r)
        roleLevelValues[r] = roleLevels[r] != nullptr ? roleLevels[r] : &defaultRoleLevel;
}

void PreviewSynth::prepare (double rate)
{
    // tables.sampleRate, used for every tick and source step, comes from here; the resets below
    // drop all voices and restart both positions.
    tables.build (rate);
    nextEvent = 0;
    previewTick = 0.0;
    wasPlaying = wasSynced = false;
    sourceReadPos = 0.0;
    for (auto& voice : voices)
        voice.active = false;
}

int PreviewSynth::activeVoiceCount() const
{
    return static_cast<int> (std::count_if (voices.begin(), voices.end(), [] (const auto& v) { return v.active; }));
}

// With every voice busy the quietest one is taken, but never one started in
// this same sample (level still 0): otherwise each note of a chord would take
// the voice of the one before and only the last would sound.
PreviewVoice* PreviewSynth::quietestVoice()
{
    PreviewVoice* quietest = nullptr;
    for (auto& voice : voices)
        if (voice.level > 0.0f && (quietest == nullptr || voice.level < quietest->level))
            quietest = &voice;
    // Every voice at level 0 means all were started in this same sample; the first one is reused.
    return quietest != nullptr ? quietest : &voices.front();
}

void PreviewSynth::startVoice (int pitch, int velocity, int role, int tag, bool live)
{
    // A free voice is taken first; stealing happens only when all are active.
    auto* chosen = std::find_if (voices.begin(), voices.end(), [] (const auto& v) { return ! v.active; });
    if (chosen == voices.end())
        chosen = quietestVoice();

    // Equal-power pan: -1..1 maps to an angle of 0..pi/2, so cos and sin give gains whose squares
    // sum to 1; pan 0 gives about 0.707 on each side.
    const float angle = (panOf (pitch, role) + 1.0f) * juce::MathConstants<float>::pi / 4.0f;
    auto& voice = *chosen;
    voice.active = true;
    voice.releasing = false;
    voice.live = live;
    voice.pitch = pitch;
    // Clamped because role indexes the per-role tables and levels.
    voice.role = std::clamp (role, 0, previewRoleCount - 1);
    voice.tag = tag;
    voice.phase = 0.0;
    voice.phase2 = 0.0;
    // Clamped only for the table lookups; voice.pitch keeps the given value, which note-offs
    // compare against.
    const auto note = static_cast<std::size_t> (std::clamp (pitch, 0, 127));
    voice.increment = tables.increments[note];
    // Level 0 begins the attack and marks the voice as started this sample, which quietestVoice
    // relies on.
    voice.level = 0.0f;
    voice.filterState = 0.0f;
    voice.velocity = static_cast<float> (std::clamp (velocity, 1, 127)) / 127.0f;
    voice.gainLeft = std::cos (angle);
    voice.gainRight = std::sin (angle);

    auto& oscillators = oscillatorsOf[static_cast<std::size_t> (chosen - voices.begin())];
    oscillators.setPhases (0.0, 0.0);
    oscillators.stepSine = tables.stepSines[note];
    oscillators.stepCosine = tables.stepCosines[note];
    oscillators.stepSine2 = tables.stepSines2[note];
    oscillators.stepCosine2 = tables.stepCosines2[note];
}

void PreviewSynth::releaseLiveVoices()
{
    for (auto& voice : voices)
        if (voice.active && voice.live)
            voice.releasing = true;
}

void PreviewSynth::releaseCompositionVoices()
{
    for (auto& voice : voices)
        if (voice.active && ! voice.live)
            voice.releasing = true;
}

void PreviewSynth::silenceCompositionVoices()
{
    // Unlike releasing, this cuts composition voices at once, with no fade.
    for (auto& voice : voices)
        if (! voice.live)
            voice.active = false;
}

// Returns whether a new composition slot was claimed, which restarts it from tick 0 with old notes
// fading. The source restarts from its first sample on new source audio or a changed sourceRequest
// counter.
bool PreviewSynth::claimSlots (PlaybackExchange& exchange)
{
    const bool newSlot = reader.claimComposition (exchange);
    if (newSlot)
    {
        nextEvent = 0;
        previewTick = 0.0;
        releaseCompositionVoices();
    }
    if (reader.claimSourceAudio (exchange))
        sourceReadPos = 0.0;
    const auto sourceRequest = exchange.sourceRequest.load();
    if (sourceRequest != lastSourceRequest)
    {
        lastSourceRequest = sourceRequest;
        sourceReadPos = 0.0;
    }
    return newSlot;
}

void PreviewSynth::planBlock (PlaybackExchange& exchange, const PreviewBlock& block, bool newSlot, BlockPlan& plan)
{
    const auto& host = block.position;
    plan.slot = reader.composition (exchange);
    const bool previewOn = exchange.previewPlaying.load() && plan.slot != nullptr;
    // Sync needs a running transport, the sync parameter above 0.5, and a position carrying either
    // a ppq or a valid tempo.
    plan.sync = host.isPlaying && syncValue->load() > 0.5f && host.positionAvailable &&
                (host.ppqValid || host.hostTempo > 0.0);
    // A zero-length composition never plays, which also keeps the fmod by its length in
    // placePosition and advanceComposition off zero.
    plan.playing = previewOn && plan.slot->lengthTicks > 0;
    const bool started = plan.playing && ! wasPlaying;

    // A new request (start or switch) or a fresh start: from the top, composition voices cut.
    bool restarted = false;
    const auto request = exchange.previewRequest.load();
    // A changed request counter, or a start after a stop, restarts from the top and cuts the old
    // composition voices.
    if (request != lastRequest || started)
    {
        lastRequest = request;
        nextEvent = 0;
        previewTick = 0.0;
        silenceCompositionVoices();
        restarted = true;
    }
    const bool previousSync = wasSynced;
    wasSynced = plan.sync;
    // Stopping releases composition voices so they fade rather than click.
    if (! plan.playing && wasPlaying)
        releaseCompositionVoices();
    wasPlaying = plan.playing;

    if (plan.slot != nullptr)
    {
        const auto& slot = *plan.slot;
        plan.bpm = slot.bpm;
        // tempoIndex starts at 0 each block, so the tempo map is walked again from the start up to
        // previewTick.
        while (plan.tempoIndex < slot.tempoCount && previewTick >= slot.tempo[plan.tempoIndex].tick)
            plan.bpm = slot.tempo[plan.tempoIndex++].bpm;
        // A synced preview follows the host tempo whenever the host reports a valid one.
        if (plan.sync && host.hostTempo > 0.0)
            plan.bpm = host.hostTempo;
        plan.ticksPerSample = plan.bpm * ticksPerQuarter / (tables.sampleRate * 60.0);
    }

    const auto role = exchange.previewRole.load();
    // A previewRole in range solos that role (role 1 gives mask 2); any other value uses roleMask.
    plan.mask = role >= 0 && role < previewRoleCount ? 1 << role : exchange.roleMask.load();
    for (int r = 0; r < previewRoleCount; ++r)
        plan.levelTargets[r] = levelTarget (roleLevelValues[r]->load());

    if (plan.playing)
        placePosition (block, newSlot || restarted || plan.sync != previousSync, plan);
    // Set after placePosition, which compares the new mask against the previous one.
    lastRoleMask = plan.mask;

    plan.gainTarget = previewGainScale * levelTarget (levelValue->load());

    plan.source = reader.sourceAudio (exchange);
    plan.sourceOn = exchange.sourcePlaying.load() && plan.source != nullptr;
    plan.sourceGain = exchange.sourceLevel * sourceGainScale;
    // Source samples per output sample: a 44.1 kHz source at 48 kHz advances 0.91875 per sample.
    plan.sourceStep = plan.source != nullptr && plan.source->count > 0 ? plan.source->sampleRate / tables.sampleRate
                                                                        : 0.0;
}

// Follows the host when synced (a jump beyond what one and a half blocks could
// drift moves the preview there), otherwise keeps its own position.
void PreviewSynth::placePosition (const PreviewBlock& block, bool changed, BlockPlan& plan)
{
    const auto& host = block.position;
    bool resync = changed;
    if (plan.sync && host.ppqValid)
    {
        const auto length = static_cast<double> (plan.slot->lengthTicks);
        // Host quarter notes become ticks wrapped into the composition, with a negative ppq taken
        // as 0: ppq 10.5 in 3840 ticks gives 10080 mod 3840 = 2400.
        const double target = std::fmod (ticksPerQuarter * std::max (host.ppq, 0.0), length);
        const double tolerance = std::max (resyncBlocks * block.numSamples * plan.ticksPerSample, minimumResyncTicks);
        if (changed || std::abs (target - previewTick) > tolerance)
        {
            previewTick = target;
            resync = true;
        }
    }
    if (resync)
    {
        nextEvent = 0;
        releaseCompositionVoices();
        const auto& slot = *plan.slot;
        // Events before the new tick are skipped; an event at exactly previewTick stays and fires
        // in the next advanceComposition.
        while (nextEvent < slot.eventCount && static_cast<double> (slot.events[nextEvent].tick) < previewTick)
            ++nextEvent;
        // The skipped note-ons belong to notes that should still sound, so those are started here.
        startSoundingNotes (plan, plan.mask);
    }
    else if (plan.mask != lastRoleMask)
    {
        // Only roles newly added to the mask get their held notes started; voices of removed roles
        // fade in mixVoices.
        startSoundingNotes (plan, plan.mask & ~lastRoleMask);
    }
}

void PreviewSynth::startSoundingNotes (const BlockPlan& plan, int roles)
{
    const auto& slot = *plan.slot;
    for (int i = 0; i < slot.noteCount; ++i)
    {
        const auto& note = slot.notes[i];
        // Strict bounds: a note starting exactly at previewTick is left to its own event so it
        // does not start twice.
        if (static_cast<double> (note.start) < previewTick && previewTick < static_cast<double> (note.end) &&
            hasRole (roles, note.role))
            startVoice (note.pitch, note.velocity, note.role, note.index, false);
    }
}

// Only 3-byte messages count. A note-on with velocity above 0 starts a live voice whose role is
// the channel modulo the role count and whose tag is the channel (0..15).
void PreviewSynth::takeLiveEvent (const juce::MidiMessageMetadata& event)
{
    if (event.numBytes != 3 || event.samplePosition < 0)
        return;
    const int status = event.data[0];
    const int type = status & 0xF0;
    const int channel = status & 0x0F;
    const int data1 = event.data[1] & 0x7F;
    const int data2 = event.data[2];
    if (type == 0x90 && data2 > 0)
    {
        startVoice (data1, data2, channel % previewRoleCount, channel, true);
        return;
    }
    // A note-on with velocity 0 counts as a note-off; controllers 120 and 123 release every live
    // voice on that channel whatever its pitch.
    const bool noteOff = type == 0x80 || type == 0x90;
    const bool allOff = type == 0xB0 && (data1 == 120 || data1 == 123);
    if (! noteOff && ! allOff)
        return;
    for (auto& voice : voices)
        if (voice.active && voice.live && voice.tag == channel && (allOff || voice.pitch == data1))
            voice.releasing = true;
}

// One sample of composition playback: loop at the end, fire every event due at previewTick, then
// step the tick.
void PreviewSynth::advanceComposition (BlockPlan& plan)
{
    const auto& slot = *plan.slot;
    bool tempoChanged = false;
    if (previewTick >= static_cast<double> (slot.lengthTicks))
    {
        // Looping wraps the overshoot rather than resetting to 0, restarts the event and tempo
        // cursors, and fades the voices still sounding.
        previewTick = std::fmod (previewTick, static_cast<double> (slot.lengthTicks));
        nextEvent = 0;
        plan.tempoIndex = 0;
        plan.bpm = slot.bpm;
        tempoChanged = true;
        releaseCompositionVoices();
    }
    while (nextEvent < slot.eventCount && previewTick >= static_cast<double> (slot.events[nextEvent].tick))
    {
        const auto& event = slot.events[nextEvent++];
        if (event.isNoteOn)
        {
            if (hasRole (plan.mask, event.role))
                startVoice (event.pitch, event.velocity, event.role, event.noteIndex, false);
            continue;
        }
        for (auto& voice : voices)
            if (voice.active && ! voice.live && voice.tag == event.noteIndex && voice.role == event.role)
                voice.releasing = true;
    }
    // Composition tempo events apply only when free; a synced preview keeps the host tempo chosen
    // in planBlock.
    if (! plan.sync)
    {
        while (plan.tempoIndex < slot.tempoCount &&
               previewTick >= static_cast<double> (slot.tempo[plan.tempoIndex].tick))
        {
            plan.bpm = slot.tempo[plan.tempoIndex++].bpm;
            tempoChanged = true;
        }
        if (tempoChanged)
            plan.ticksPerSample = plan.bpm * ticksPerQuarter / (tables.sampleRate * 60.0);
    }
    previewTick += plan.ticksPerSample;
}

void PreviewSynth::mixVoices (int mask, const std::array<float, previewRoleCount>& roleLevels, float& left,
                              float& right)
{
    for (std::size_t index = 0; index < voices.size(); ++index)
    {
        auto& voice = voices[index];
        if (! voice.active)
            continue;
        // A composition voice whose role left the mask fades out; live voices ignore the mask.
        if (! voice.live && ! hasRole (mask, voice.role))
            voice.releasing = true;
        const auto role = static_cast<std::size_t> (voice.role);
        if (voice.releasing)
        {
            // One-pole envelope: each sample moves the level a per-role fraction toward 0 when
            // releasing or toward 1 when attacking.
            voice.level += (0.0f - voice.level) * tables.releaseSteps[role];
            if (voice.level < silentLevel)
            {
                voice.active = false;
                continue;
            }
        }
        else
        {
            voice.level += (1.0f - voice.level) * tables.attackSteps[role];
        }
        auto& oscillators = oscillatorsOf[index];
        // Timbre scaled by envelope, velocity and the smoothed role level, then panned into the
        // stereo sums.
        const float x = previewTimbre (voice, oscillators) * voice.level * voice.velocity * roleLevels[role];
        left += x * voice.gainLeft;
        right += x * voice.gainRight;
        advancePhase (voice.phase, voice.increment);
        advancePhase (voice.phase2, secondOscillatorRatio * voice.increment);
        oscillators.advance();
    }
}

float PreviewSynth::sourceSample (const BlockPlan& plan)
{
    // At least two samples are needed because interpolation reads sample k + 1.
    if (! plan.sourceOn || plan.source->count < 2)
        return 0.0f;
    const auto last = static_cast<double> (plan.source->count - 1);
    // Wrapping once the position reaches the last sample keeps k + 1 within the buffer.
    if (sourceReadPos >= last)
        sourceReadPos = 0.0;
    const auto k = static_cast<std::size_t> (sourceReadPos);
    const double a = plan.source->samples[k];
    const double b = plan.source->samples[k + 1];
    // Linear interpolation: position 10.25 takes 0.75 of sample 10 and 0.25 of sample 11.
    const auto s = static_cast<float> ((a + (b - a) * (sourceReadPos - static_cast<double> (k))) * plan.sourceGain);
    sourceReadPos += plan.sourceStep;
    // Source samples come from a decoder; one bad value must not reach the host.
    return std::isfinite (s) ? s : 0.0f;
}

void PreviewSynth::render (PlaybackExchange& exchange, const PreviewBlock& block)
{
    const bool newSlot = claimSlots (exchange);
    // The oscillators are re-seeded from the phases kept in each voice before the block.
    for (std::size_t index = 0; index < voices.size(); ++index)
        if (voices[index].active)
            oscillatorsOf[index].setPhases (voices[index].phase, voices[index].phase2);
    BlockPlan plan;
    planBlock (exchange, block, newSlot, plan);
    // Kept for publishPositions, which runs after render.
    sourceWasOn = plan.sourceOn;

    const auto& midi = block.midi != nullptr ? *block.midi : noMidi;
    auto event = midi.cbegin();
    const auto lastEvent = midi.cend();
    // While a MIDI take records, the input is not sounded.
    const bool liveInput = ! block.midiCaptureRecording;
    const int n = std::max (block.numSamples, 0);
    for (int i = 0; i < n; ++i)
    {
        // Events with a sample position up to i are handled before sample i is rendered.
        for (; liveInput && event != lastEvent && (*event).samplePosition <= i; ++event)
            takeLiveEvent (*event);
        if (plan.playing)
            advanceComposition (plan);

        float left = 0.0f;
        float right = 0.0f;
        mixVoices (plan.mask, smoothedRoleLevels, left, right);
        // Role levels and the master gain move toward their targets by tables.smoothing each
        // sample, so parameter changes do not click.
        for (int r = 0; r < previewRoleCount; ++r)
            smoothedRoleLevels[r] += (plan.levelTargets[r] - smoothedRoleLevels[r]) * tables.smoothing;
        gain += (plan.gainTarget - gain) * tables.smoothing;

        const float s = sourceSample (plan);
        // tanh soft-limits the sum of the preview and source into (-1, 1).
        const float outLeft = std::tanh (gain * left + s);
        const float outRight = std::tanh (gain * right + s);
        if (block.outputChannels >= 2)
        {
            block.output[0][i] = outLeft;
            block.output[1][i] = outRight;
        }
        else if (block.outputChannels == 1)
        {
            // A mono output gets the average of both sides.
            block.output[0][i] = (outLeft + outRight) * 0.5f;
        }
    }
}

void PreviewSynth::publishPositions (PlaybackExchange& exchange) const
{
    // -1 tells the editor the composition is stopped; otherwise the current tick.
    exchange.playTick.store (wasPlaying ? previewTick : -1.0, std::memory_order_relaxed);
    const auto* source = reader.sourceAudio (exchange);
    const bool known = sourceWasOn && source != nullptr && source->count > 0;
    // The source position is a fraction of its length, or -1 when the last block did not audition
    // it.
    exchange.sourcePosition.store (known ? static_cast<float> (sourceReadPos / source->count) : -1.0f,
                                   std::memory_order_relaxed);
}

} // namespace quorelle
