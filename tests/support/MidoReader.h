#pragma once

// Standard MIDI Files read back by an independent reader: Python's mido
// (Debian's python3-mido, which imports only under /usr/bin/python3), through
// read_midi.py beside this file.

#include "support/TestPaths.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace quorelle::test
{

inline const juce::File& midoPython()
{
    static const juce::File python ("/usr/bin/python3");
    return python;
}

inline juce::File midoReaderScript()
{
    return testsFolder().getChildFile ("support/read_midi.py");
}

// What mido finds in the file, as the reader script reports it: "type",
// "ticksPerBeat" and per track its "name", "notes", "controls", "tempos",
// "meters", "end" and "others".
inline juce::var readWithMido (const juce::File& midiFile)
{
    juce::ChildProcess reader;
    const bool started = reader.start (juce::StringArray { midoPython().getFullPathName(),
                                                           midoReaderScript().getFullPathName(),
                                                           midiFile.getFullPathName() },
                                       juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    if (! started)
    {
        ADD_FAILURE() << "could not run " << midoPython().getFullPathName();
        return {};
    }
    const auto output = reader.readAllProcessOutput();
    EXPECT_EQ (reader.getExitCode(), 0u) << output;
    juce::var parsed;
    EXPECT_TRUE (juce::JSON::parse (output, parsed).wasOk()) << output;
    return parsed;
}

} // namespace quorelle::test
