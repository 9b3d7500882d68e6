// Imports one file as the worker does (its frames over the analysis pool) and
// prints the outcome: the refusal's message, or the source's numbers and a
// digest of everything the analysis made of it, so that two builds' results
// can be compared bit for bit. Run one file a process, under /usr/bin/time -v
// for the time and peak memory:
//
//   quorelle_import_one <file>
//
// It also writes crafted Ogg Vorbis files, to measure them the same way:
//
//   quorelle_import_one --write <form> <file.ogg>
//
// <form> is one of small-setup (silence, which libvorbis decodes),
// one-huge-codebook, many-large-codebooks, large-lookup-tables, many-residues
// (the setups of CraftedVorbis.h), codebooks-<count>x<entries>,
// chain-<links> (of the small setup) and large-setup-chain-<links> (of a
// setup that fits the budget alone).

#include "engine/import/SourceImport.h"
#include "session/AnalysisPool.h"
#include "support/CraftedVorbis.h"

#include <juce_cryptography/juce_cryptography.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

namespace
{
using namespace quorelle;

test::Bytes craftedForm (const std::string& form)
{
    const auto number = [&form] (std::size_t prefix) { return std::stoi (form.substr (prefix)); };
    if (form == "small-setup")
        return test::craftedOggVorbis ({}, 1);
    if (form == "one-huge-codebook")
        return test::craftedOggVorbis (test::oneHugeCodebook(), 1);
    if (form == "many-large-codebooks")
        return test::craftedOggVorbis (test::manyLargeCodebooks(), 1);
    if (form == "large-lookup-tables")
        return test::craftedOggVorbis (test::largeLookupTables(), 1);
    if (form == "many-residues")
        return test::craftedOggVorbis (test::manyResidueMaps(), 1);
    if (form.rfind ("codebooks-", 0) == 0)
    {
        const auto by = form.find ('x');
        const auto entries = static_cast<std::uint32_t> (std::stoul (form.substr (by + 1)));
        return test::craftedOggVorbis (test::craftedCodebooks (static_cast<std::size_t> (number (10)), { entries }), 1);
    }
    if (form.rfind ("chain-", 0) == 0)
        return test::craftedOggVorbisChain (number (6));
    if (form.rfind ("large-setup-chain-", 0) == 0)
        return test::craftedOggVorbisChain (number (18), test::largeLinkSetup(), 3);
    if (form.rfind ("comments-", 0) == 0) // a comment header of that many empty comments
        return test::craftedOggVorbis (
            {}, 1, 400, 1, 44100,
            test::vorbisCommentHeader ({}, static_cast<std::size_t> (std::stoul (form.substr (9)))));
    throw std::invalid_argument ("no such form: " + form);
}

template <typename T>
void addBytes (juce::MemoryOutputStream& out, const T* values, std::size_t count)
{
    out.write (values, count * sizeof (T));
}

juce::String digestOf (const Source& source)
{
    juce::MemoryOutputStream out;
    addBytes (out, source.features.data(), source.features.size());
    addBytes (out, source.previewSamples.data(), source.previewSamples.size());
    addBytes (out, source.waveform.data(), source.waveform.size());
    addBytes (out, source.onsets.data(), source.onsets.size());
    for (const auto value : { source.energy, source.harmonicRatio, source.tempo, source.tempoConfidence,
                              source.estimatedTempo, source.durationSeconds })
        addBytes (out, &value, 1);
    return juce::SHA256 (out.getData(), out.getDataSize()).toHexString();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 4 && std::strcmp (argv[1], "--write") == 0)
    {
        const auto bytes = craftedForm (argv[2]);
        const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));
        file.deleteFile();
        return file.appendData (bytes.data(), bytes.size()) ? 0 : 1;
    }
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <file> | --write <form> <file.ogg>\n", argv[0]);
        return 2;
    }

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    AnalysisPool pool;
    const auto start = std::chrono::steady_clock::now();
    std::string outcome;
    try
    {
        const auto source = importSource (file, 120.0, {}, pool.parallelFor());
        outcome = "imported: " + std::to_string (source.durationSeconds) + " s, " + std::to_string (source.sampleRate) +
                  " Hz, " + std::to_string (source.channels) + " channels, digest " + digestOf (source).toStdString();
    }
    catch (const std::exception& failure)
    {
        outcome = std::string ("refused: ") + failure.what();
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf ("%s (%.1f ms)\n", outcome.c_str(), took.count());
    return 0;
}
