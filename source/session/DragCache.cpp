#include "session/DragCache.h"

#include "engine/compose/CompositionId.h"
#include "engine/output/MidiWriter.h"
#include "engine/support/Checks.h"
#include "folders/FolderFiles.h"
#include "session/DragCacheFolder.h"
#include "session/DragCacheSweep.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace quorelle
{
namespace
{
constexpr int compositionIdDigits = 24;

bool isLowerHexId (const juce::String& id)
{
    return id.length() == compositionIdDigits && id.containsOnly ("0123456789abcdef");
}

// The bytes of every drag file, as the MIDI writer writes them for the whole
// set and for each role. A file is the header, the conductor track and the
// tracks of its roles, so the writer builds the tracks once and each track is
// serialised once, then assembled per file.
std::vector<juce::MemoryBlock> dragFileBytes (const SessionState& state, int voices)
{
    const auto whole = buildMidiFile (state, allRoles);
    const int tracks = whole.getNumTracks();
    require (tracks == voices + 1, "MIDI serialization failed.");

    std::vector<juce::MemoryBlock> chunks;
    for (int t = 0; t < tracks; ++t)
    {
        juce::MidiFile single;
        single.setTicksPerQuarterNote (whole.getTimeFormat());
        single.addTrack (*whole.getTrack (t));
        juce::MemoryBlock bytes;
        {
            juce::MemoryOutputStream stream (bytes, false);
            require (single.writeTo (stream, 1), "MIDI serialization failed.");
        }
        constexpr std::size_t headerBytes = 14;
        chunks.emplace_back (static_cast<const char*> (bytes.getData()) + headerBytes, bytes.getSize() - headerBytes);
    }

    const auto file = [&] (const std::vector<int>& trackIndices)
    {
        juce::MemoryBlock bytes;
        {
            juce::MemoryOutputStream stream (bytes, false);
            stream.writeIntBigEndian (static_cast<int> (juce::ByteOrder::bigEndianInt ("MThd")));
            stream.writeIntBigEndian (6);
            stream.writeShortBigEndian (1);
            stream.writeShortBigEndian (static_cast<short> (trackIndices.size()));
            stream.writeShortBigEndian (whole.getTimeFormat());
            for (const int t : trackIndices)
                stream.write (chunks[static_cast<std::size_t> (t)].getData(), chunks[static_cast<std::size_t> (t)].getSize());
        }
        return bytes;
    };

    std::vector<int> all (static_cast<std::size_t> (tracks));
    std::iota (all.begin(), all.end(), 0);
    std::vector<juce::MemoryBlock> files { file (all) };
    for (int role = 0; role < voices; ++role)
        files.push_back (file ({ 0, role + 1 }));
    return files;
}

// True when `name` in the folder is a regular file of ours (not a symlink,
// not a device or pipe, which could block or change under us) holding exactly
// `expected`.
bool holdsExactly (int folder, const juce::String& name, const juce::MemoryBlock& expected)
{
    const auto file = openFileIn (folder, name);
    if (! file)
        return false;

    struct stat info {};
    if (::fstat (file.get(), &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != ::geteuid() ||
        static_cast<std::size_t> (info.st_size) != expected.getSize())
        return false;
    std::vector<char> actual (expected.getSize());
    std::size_t got = 0;
    while (got < actual.size())
    {
        const auto n = ::read (file.get(), actual.data() + got, actual.size() - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t> (n);
    }
    return got == actual.size() && std::memcmp (actual.data(), expected.getData(), actual.size()) == 0;
}

void writeDragFile (int folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    switch (replaceFileIn (folder, name, bytes.getData(), bytes.getSize()))
    {
    case ReplacementOutcome::replaced:
        return;
    case ReplacementOutcome::cannotOpen:
        throw std::runtime_error ("Cannot write MIDI destination.");
    case ReplacementOutcome::writeFailed:
        throw std::runtime_error ("MIDI serialization failed.");
    case ReplacementOutcome::flushFailed:
    case ReplacementOutcome::folderSyncFailed:
        throw std::runtime_error ("MIDI could not be flushed.");
    case ReplacementOutcome::renameFailed:
        break;
    }
    throw std::runtime_error ("Could not replace the MIDI destination.");
}

// The refresh in a cache folder already checked: `folder` names it for the
// drag, `descriptor` is the folder as checked, which every file is read and
// written through.
std::optional<DragFiles> refreshCheckedFolder (const SessionState& state, const juce::File& folder, int descriptor,
                                               const std::function<bool()>& isStale, std::time_t now)
{
    DragFiles files;
    sweepDragCache (descriptor, now);
    if (! hasVerifiedCompositionId (state))
        return files;

    const int voices = juce::jlimit (0, roleCount, state.composition.voiceCount);
    const auto allBytes = dragFileBytes (state, voices);
    for (int role = allRoles; role < voices; ++role)
    {
        if (isStale && isStale())
            return std::nullopt;
        const auto name = dragCacheFileName (state.composition.id, role);
        const auto& bytes = allBytes[static_cast<std::size_t> (role + 1)];
        if (! holdsExactly (descriptor, name, bytes))
            writeDragFile (descriptor, name, bytes);
        files[static_cast<std::size_t> (role + 1)] = folder.getChildFile (name);
    }
    return files;
}
} // namespace

juce::String dragCacheFileName (const juce::String& compositionId, int role)
{
    const auto suffix = role == allRoles ? juce::String ("All") : juce::String (role + 1);
    return "Quorelle_" + compositionId + "_" + suffix + ".mid";
}

bool hasVerifiedCompositionId (const SessionState& state)
{
    if (! state.hasResult || ! isLowerHexId (state.composition.id))
        return false;
    auto recomputed = state.composition;
    assignCompositionId (recomputed, state);
    return recomputed.id == state.composition.id;
}

std::optional<DragFiles> refreshDragCache (const SessionState& state, const juce::File& folder,
                                           const std::function<bool()>& isStale, std::time_t now)
{
    if (! state.hasResult)
        return DragFiles {};
    const auto descriptor = prepareDragCacheFolder (folder);
    return refreshCheckedFolder (state, folder, descriptor.get(), isStale, now);
}

std::optional<DragFiles> refreshDragCache (const SessionState& state, const std::function<bool()>& isStale)
{
    if (! state.hasResult)
        return DragFiles {};
    // Every folder the cache's path makes below the user's base is checked.
    const auto place = dragCacheLocation();
    const auto descriptor = prepareDragCacheFolder (place);
    return refreshCheckedFolder (state, place.folder(), descriptor.get(), isStale, std::time (nullptr));
}

} // namespace quorelle
