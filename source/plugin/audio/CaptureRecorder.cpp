/*
 * Runs the capture state machine across three threads. The message thread's start writes through
 * the buffer and swaps Idle to Armed. The audio thread's step turns Armed into Recording, then
 * checks each block's host position, adds tempo, meter and MIDI events for a MIDI take, and copies
 * the sidechain mixed to mono. It stores Finished on a stop request, a full buffer or event table,
 * a host stop or a position jump. The timer's collect swaps Finished to Collecting, builds
 * timestamped messages and returns to Idle.
 */
#include "plugin/audio/CaptureRecorder.h"

#include <algorithm>
#include <cmath>

namespace quorelle
{

namespace
{
// Smallest allowed gap, in quarters, between the host position and the expected one: 64 samples at
// 48 kHz and 120 BPM advance 0.00267 quarters, so twice that, 0.0053, gives way to 0.02.
constexpr double quarterTolerance = 0.02;
constexpr double tempoChangeBpm = 0.001;

// Called only after isCapturedStatus, so the default case is 0x80; a 0x90 with velocity 0 also
// counts as a note-off.
CapturedEventKind kindOf (int status, int data2)
{
    switch (status & 0xF0)
    {
    case 0xB0:
        return CapturedEventKind::controller;
    case 0xE0:
        return CapturedEventKind::pitchWheel;
    case 0x90:
        return data2 > 0 ? CapturedEventKind::noteOn : CapturedEventKind::noteOff;
    default:
        return CapturedEventKind::noteOff;
    }
}

bool isCapturedStatus (int status)
{
    const auto type = status & 0xF0;
    return type == 0x80 || type == 0x90 || type == 0xB0 || type == 0xE0;
}

// Tempo keeps microseconds per quarter in data1; pitch wheel joins data2 as the high seven bits
// with data1, so 64 and 0 give 8192.
juce::MidiMessage messageOf (const CapturedEvent& event)
{
    switch (event.kind)
    {
    case CapturedEventKind::tempo:
        return juce::MidiMessage::tempoMetaEvent (event.data1);
    case CapturedEventKind::timeSignature:
        return juce::MidiMessage::timeSignatureMetaEvent (event.data1, event.data2);
    case CapturedEventKind::noteOn:
        return juce::MidiMessage::noteOn (event.channel, event.data1, static_cast<juce::uint8> (event.data2));
    case CapturedEventKind::controller:
        return juce::MidiMessage::controllerEvent (event.channel, event.data1, event.data2);
    case CapturedEventKind::pitchWheel:
        return juce::MidiMessage::pitchWheel (event.channel, event.data2 * 128 + event.data1);
    case CapturedEventKind::noteOff:
        break;
    }
    return juce::MidiMessage::noteOff (event.channel, event.data1, static_cast<juce::uint8> (0));
}
} // namespace

// The audio buffer is reserved, not written: its pages stay out of memory until
// arming writes through what a take needs. The entries are small and cleared here.
CaptureRecorder::CaptureRecorder()
    : captureAudio (new float[static_cast<std::size_t> (captureBufferSamples)]),
      capturedEvents (std::make_unique<CapturedEvent[]> (static_cast<std::size_t> (capturedEventCapacity)))
{
}

// A rate that is not positive, NaN included, gives 0; otherwise the capped rate times
// maximumCaptureSeconds, capped again by the buffer.
std::int64_t CaptureRecorder::capacityAt (double sampleRate)
{
    if (! (sampleRate > 0.0))
        return 0;
    return std::min (static_cast<std::int64_t> (std::min (sampleRate, maximumCaptureRateHz) * maximumCaptureSeconds),
                     captureBufferSamples);
}

bool CaptureRecorder::step (const CaptureBlock& block)
{
    auto current = captureState.load();
    bool midiTakeStarted = false;
    if (current == CaptureState::Armed)
    {
        auto expected = CaptureState::Armed;
        // Only a swap that wins against a concurrent stop begins the take; the state is loaded
        // again because stop may already have moved it to StopRequested.
        if (captureState.compare_exchange_strong (expected, CaptureState::Recording))
        {
            beginTake (block);
            midiTakeStarted = takeMidiRouting;
        }
        current = captureState.load();
    }
    if (current == CaptureState::Recording)
        record (block);
    else if (current == CaptureState::StopRequested)
        finish();
    return midiTakeStarted;
}

bool CaptureRecorder::recordsMidiInput() const
{
    return takeMidiRouting && captureState.load (std::memory_order_relaxed) == CaptureState::Recording;
}

void CaptureRecorder::beginTake (const CaptureBlock& block)
{
    captureWritePos = 0;
    capturedEventCount = 0;
    captureFlags.exchange (0);
    takeMidiRouting = captureMidiRouting.load();
    captureSampleRate = block.sampleRate;
    // Arming wrote through the samples of a take at the prepared rate, which is
    // the rate of these blocks: only a rate that changed under a racing arming
    // could ask for more, and such a take ends early rather than write fresh pages.
    captureCapacity = std::min (capacityAt (block.sampleRate), readySamples.load());
    // Host tempo wins; without it the manual tempo is used, and 0 there ends a MIDI take in its
    // first record call with noMidiBpm.
    captureHostBpm = block.position.hostTempo;
    captureBpm = captureHostBpm > 0.0 ? captureHostBpm : manualBpm.load();
    // Zeroed so the first recorded block always writes a tempo event and any meter other than 0/0.
    lastTempo = 0.0;
    lastTimeSignature[0] = lastTimeSignature[1] = 0;
    expectedPpq = -1.0;
    hostWasPlaying = false;
}

void CaptureRecorder::record (const CaptureBlock& block)
{
    if (takeMidiRouting && ! (captureBpm > 0.0))
    {
        raise (captureFlag::noMidiBpm);
        finish();
        return;
    }
    // Checked before anything is written, so a block that ends the take adds nothing.
    if (! checkPosition (block))
        return;
    if (takeMidiRouting)
        appendTempoAndMeter (block);

    // Capacity 1000 with 900 written and a 256-sample block gives room 100; the write position
    // reaches 1000 and the take finishes.
    const auto room = std::min<std::int64_t> (std::max (block.numSamples, 0), captureCapacity - captureWritePos);
    if (takeMidiRouting)
        recordMidi (block, room);
    recordAudio (block, room);

    captureWritePos += room;
    const bool entriesAreFull = capturedEventCount >= capturedEventCapacity;
    if (entriesAreFull)
        raise (captureFlag::entriesFull);
    if (entriesAreFull || captureWritePos >= captureCapacity)
        finish();
}

double CaptureRecorder::tempoNow (const CaptureBlock& block) const
{
    return block.position.hostTempo > 0.0 ? block.position.hostTempo : captureBpm;
}

// The expected position moves on only while the host plays: a stopped host
// keeps its position however the blocks are split.
bool CaptureRecorder::checkPosition (const CaptureBlock& block)
{
    const auto& position = block.position;
    if (! position.positionAvailable)
        return true;

    // 512 samples at 48000 Hz and 120 BPM are 512*120/(48000*60) = 0.0213 quarters, so a jump
    // needs more than 0.0427 off.
    const auto quarters = block.numSamples * tempoNow (block) / (block.sampleRate * 60.0);
    const auto advance = position.isPlaying ? quarters : 0.0;
    if (position.ppqValid && expectedPpq >= 0.0 &&
        std::abs (position.ppq - expectedPpq) > std::max (2.0 * quarters, quarterTolerance))
    {
        // The expectation still moves on; checkPosition returns false because the state is now
        // Finished.
        raise (captureFlag::positionJump);
        finish();
        expectedPpq = position.ppq + advance;
    }
    else
    {
        // A host stopping after playing ends the take without writing this block.
        if (hostWasPlaying && ! position.isPlaying)
            finish();
        expectedPpq = position.ppqValid ? position.ppq + advance : -1.0;
    }
    hostWasPlaying = position.isPlaying;
    return captureState.load() == CaptureState::Recording;
}

void CaptureRecorder::appendTempoAndMeter (const CaptureBlock& block)
{
    // Both meta events must fit with at least one entry left after them; otherwise tempo and meter
    // are skipped this block.
    if (capturedEventCount + 2 >= capturedEventCapacity)
        return;
    const auto bpmNow = tempoNow (block);
    if (std::abs (bpmNow - lastTempo) > tempoChangeBpm)
    {
        // 120 BPM gives 60,000,000 / 120 = 500000 microseconds per quarter, placed at the take's
        // write position.
        append ({ captureWritePos, static_cast<std::int32_t> (60'000'000.0 / bpmNow), 0, 1, CapturedEventKind::tempo });
        lastTempo = bpmNow;
    }
    // A meter the import would refuse is not recorded: the take keeps the last good one.
    const auto& position = block.position;
    if (position.positionAvailable && position.hasTimeSignature &&
        isImportableMeter (position.numerator, position.denominator) &&
        (position.numerator != lastTimeSignature[0] || position.denominator != lastTimeSignature[1]))
    {
        append ({ captureWritePos, position.numerator, position.denominator, 1, CapturedEventKind::timeSignature });
        lastTimeSignature[0] = position.numerator;
        lastTimeSignature[1] = position.denominator;
    }
}

void CaptureRecorder::recordMidi (const CaptureBlock& block, std::int64_t room)
{
    if (block.midi == nullptr)
        return;
    int examined = 0;
    for (const auto metadata : *block.midi)
    {
        // Bounds audio-thread time: the rest of the block is dropped and tooManyBlockEvents is
        // raised.
        if (++examined > maximumExaminedBlockEvents)
        {
            raise (captureFlag::tooManyBlockEvents);
            break;
        }
        if (metadata.numBytes != 3 || capturedEventCount >= capturedEventCapacity)
            continue;
        const auto* bytes = metadata.data;
        const int status = bytes[0];
        // Events at or past room would lie beyond the capacity, so they are dropped.
        if (! isCapturedStatus (status) || metadata.samplePosition < 0 || metadata.samplePosition >= room)
            continue;
        const int data1 = bytes[1] & 0x7F;
        const int data2 = bytes[2] & 0x7F;
        // Offsets become take-relative, and the channel is 1-based: status 0x93 gives channel 4.
        append (
            { captureWritePos + metadata.samplePosition, data1, data2, (status & 0x0F) + 1, kindOf (status, data2) });
    }
}

void CaptureRecorder::recordAudio (const CaptureBlock& block, std::int64_t room)
{
    auto* out = captureAudio.get() + captureWritePos;
    const int channels = block.sidechain != nullptr ? std::max (block.sidechainChannels, 0) : 0;
    // Channels are averaged, 0.5 and -0.1 giving 0.2; with no sidechain the loop writes zeros.
    const float scale = 1.0f / static_cast<float> (std::max (1, channels));
    bool nonFinite = false;
    for (std::int64_t k = 0; k < room; ++k)
    {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += block.sidechain[c][k];
        if (std::isfinite (sum))
        {
            out[k] = sum * scale;
        }
        else
        {
            // Written as silence, but the flag makes collect refuse the take.
            nonFinite = true;
            out[k] = 0.0f;
        }
    }
    if (nonFinite)
        raise (captureFlag::nonFiniteSample);
}

void CaptureRecorder::append (const CapturedEvent& event)
{
    capturedEvents[static_cast<std::size_t> (capturedEventCount++)] = event;
}

bool CaptureRecorder::start (bool midiRouting, double manualTempo)
{
    // Only this thread leaves Idle, so the request can be written before the
    // state says Armed; the compare-and-swap still refuses a second caller.
    if (captureState.load() != CaptureState::Idle)
        return false;
    // The buffer is written through before Armed is published, so the audio thread never records
    // into untouched pages.
    makeReady (capacityAt (preparedRate.load()));
    manualBpm.exchange (manualTempo);
    captureMidiRouting.exchange (midiRouting);
    auto expected = CaptureState::Idle;
    return captureState.compare_exchange_strong (expected, CaptureState::Armed);
}

CaptureState CaptureRecorder::stop()
{
    // An armed take goes straight to Idle; otherwise found ends as Recording on success or the
    // state that stopped the swap, e.g. Finished, with nothing changed.
    auto found = CaptureState::Armed;
    if (captureState.compare_exchange_strong (found, CaptureState::Idle))
        return found;
    found = CaptureState::Recording;
    captureState.compare_exchange_strong (found, CaptureState::StopRequested);
    return found;
}

std::optional<CaptureHandOff> CaptureRecorder::collect()
{
    auto expected = CaptureState::Finished;
    // Acquire pairs with finish's release store, making the audio thread's samples and events
    // visible here.
    if (! captureState.compare_exchange_strong (expected, CaptureState::Collecting, std::memory_order_acq_rel))
        return std::nullopt;

    CaptureHandOff handOff;
    auto& take = handOff.take;
    take.audio.assign (captureAudio.get(), captureAudio.get() + captureWritePos);
    take.midi.reserve (static_cast<std::size_t> (capturedEventCount));
    for (std::int64_t i = 0; i < capturedEventCount; ++i)
    {
        const auto& event = capturedEvents[static_cast<std::size_t> (i)];
        auto message = messageOf (event);
        // Sample 96000 at 48000 Hz becomes 2.0 s.
        message.setTimeStamp (static_cast<double> (event.samplePosition) / captureSampleRate);
        take.midi.push_back (std::move (message));
    }
    take.midiRouting = takeMidiRouting;
    handOff.refused = captureFlags.load() != 0;
    take.sampleRate = captureSampleRate;
    take.bpm = captureBpm;
    take.hostBpm = captureHostBpm;
    captureState.store (CaptureState::Idle, std::memory_order_release);
    return handOff;
}

// Only the part not yet written is written, so arming again at the same rate
// costs nothing. The audio thread does not touch the buffer while Idle.
void CaptureRecorder::makeReady (std::int64_t samples)
{
    const auto ready = readySamples.load();
    if (samples <= ready)
        return;
    std::fill (captureAudio.get() + ready, captureAudio.get() + samples, 0.0f);
    readySamples.store (samples);
}

bool CaptureRecorder::moveToIdleUnlessFinished()
{
    auto current = captureState.load();
    // Relies on the unfinished states ordering below Finished; a failed weak swap reloads current,
    // and the loop ends once it sees Finished or later.
    while (current < CaptureState::Finished)
    {
        if (current == CaptureState::Idle || captureState.compare_exchange_weak (current, CaptureState::Idle))
            return true;
    }
    return false;
}

void CaptureRecorder::prepare (double sampleRate)
{
    preparedRate.store (sampleRate);
    // Counters are reset only when the take was dropped; a finished take keeps them for collect.
    if (moveToIdleUnlessFinished())
    {
        captureWritePos = 0;
        capturedEventCount = 0;
    }
}

void CaptureRecorder::release()
{
    moveToIdleUnlessFinished();
}

} // namespace quorelle
