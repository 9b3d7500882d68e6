/*
 * Pins the composition id. A canonical text is built from the source hash, seed, family, mode,
 * voice count, tempo, tempo map, plan settings, and the notes and controls of the roles in use.
 * The id is the first 24 hex characters of that text's SHA-256. The tests check the exact text,
 * immunity to the global locale, the tempo format, and which edits do or do not change the id.
 */
#include "engine/compose/CompositionId.h"
#include "support/TrackDnaFixtures.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <locale>
#include <sstream>

namespace quorelle
{
namespace
{
using test::note;

// Two voices are in use, and a third role holds notes beyond the voice count so the tests can show
// that role is left out of the text.
struct Identified
{
    SessionState session = test::sessionWith (test::TrackDnaBuilder().bpm (120.0).build());
    Composition composition;

    Identified()
    {
        composition.sourceHash = juce::String::repeatedString ("ab", 32);
        composition.seed = 42;
        composition.family = 1;
        composition.mode = CreateMode::Pad;
        composition.voiceCount = 2;
        composition.plan.scale = Scale::Dorian;
        composition.plan.ensembleLogic = EnsembleLogic::Counterpoint;
        composition.plan.rhythmFeel = RhythmFeel::TripletHalftime;
        composition.roles[0].name = "Harmonic core";
        composition.roles[0].notes = { note (0, 480, 60, 100, 1), note (480, 960, 62, 90, 1) };
        // A single control on role 0 makes sure the text's control part is covered.
        composition.roles[0].controls = { { 0, 1, 1, 18 } };
        composition.roles[1].notes = { note (0, 960, 67, 80, 2) };
        composition.roles[2].notes = { note (0, 960, 71, 80, 3) }; // beyond the voice count
    }

    // The id is assigned on a copy, so the fixture is left unchanged, a stale id is overwritten,
    // and id() can be called any number of times.
    juce::String id() const
    {
        auto copy = composition;
        assignCompositionId (copy, session);
        return copy.id;
    }
};

// The canonical text as the identity is defined, written out by hand.
const char* const goldenText = "abababababababababababababababababababababababababababababababab"
                               ":42:1:2:120.00000000:3:2:4"
                               "m0:ff 51 03 07 a1 20"
                               "m0:ff 58 04 04 02 18 08"
                               ";0,480,60,100,1;480,960,62,90,1c0,1,18,1"
                               ";0,960,67,80,2";

// Changes when the canonical text's layout or the composer's identity fields
// change; any such change renames every saved result and cached MIDI file.
const char* const goldenId = "070b17aa8a1864deb12986f2"; // also: printf the text | sha256sum

TEST (CompositionId, HashesTheCanonicalText)
{
    const Identified identified;
    EXPECT_EQ (canonicalCompositionText (identified.composition, identified.session), std::string (goldenText));

    // Hashes the golden text independently with juce's SHA256, so the text builder and the hashing
    // are each checked on their own.
    const auto independent = juce::SHA256 (juce::CharPointer_UTF8 (goldenText)).toHexString().substring (0, 24);
    EXPECT_EQ (identified.id(), independent);
    EXPECT_EQ (identified.id(), juce::String (goldenId));
    EXPECT_EQ (identified.id().length(), 24);
}

struct CommaDecimal : std::numpunct<char>
{
    // A numpunct facet that writes a comma as the decimal point.
    char do_decimal_point() const override { return ','; }
};

TEST (CompositionId, IgnoresTheLocale)
{
    const Identified identified;
    // std::locale::global returns the previous locale, which is restored before any expectation
    // runs so later tests see the usual locale. The new locale takes ownership of the facet.
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaDecimal));
    std::ostringstream probe;
    // Streaming a value under the new locale proves the comma locale really was in force while the
    // id was computed.
    probe << 1.5;
    const auto underCommaLocale = identified.id();
    std::locale::global (previous);
    EXPECT_EQ (probe.str(), "1,5"); // the locale was in force
    EXPECT_EQ (underCommaLocale, juce::String (goldenId));
}

TEST (CompositionId, WritesTheTempoWithEightDecimals)
{
    // The tempo is rounded or padded to eight decimals: 97.123456789 becomes 97.12345679, and 0.5
    // becomes 0.50000000.
    const std::pair<double, const char*> cases[] = { { 97.123456789, ":97.12345679:" },
                                                     { 0.5, ":0.50000000:" },
                                                     { 300.0, ":300.00000000:" } };
    for (const auto& [bpm, text] : cases)
    {
        Identified identified;
        identified.session.analysis.bpm = bpm;
        EXPECT_NE (canonicalCompositionText (identified.composition, identified.session).find (text), std::string::npos)
            << text;
    }
}

TEST (CompositionId, KeepsTheIdAcrossNamesFlagsAndSettingsOutsideTheText)
{
    const Identified base;
    const auto id = base.id();
    // Each entry edits one field that lies outside the canonical text, or a role beyond the voice
    // count, and the id must stay the same.
    const std::function<void (Identified&)> kept[] = {
        [] (Identified& i) { i.composition.roles[0].name = "Renamed"; },
        [] (Identified& i) { i.composition.roles[1].description = "Other"; },
        [] (Identified& i) { i.composition.roles[0].locked = true; },
        [] (Identified& i) { i.composition.roles[1].muted = true; },
        [] (Identified& i) { i.session.intent.distance = 0.9f; },
        [] (Identified& i) { i.composition.plan.rationale = "Other"; },
        [] (Identified& i) { i.composition.metrics[3] = 0.7; },
        [] (Identified& i) { i.composition.plan.registerBase = 60; },
        [] (Identified& i) { i.composition.roles[2].notes.clear(); }, // beyond the voice count
        [] (Identified& i) { i.composition.id = "stale"; },
    };
    for (std::size_t k = 0; k < std::size (kept); ++k)
    {
        Identified changed = base;
        kept[k](changed);
        EXPECT_EQ (changed.id(), id) << "change " << k;
    }
}

TEST (CompositionId, ChangesWithEveryFieldInTheText)
{
    const Identified base;
    const auto id = base.id();
    // Each entry edits one field that appears in the text. A tempo of 120.00000001 still differs
    // from 120 at the eighth decimal, so the id changes.
    const std::function<void (Identified&)> changes[] = {
        [] (Identified& i) { i.composition.roles[0].notes[1].velocity = 91; },
        [] (Identified& i) { i.composition.roles[1].notes[0].channel = 3; },
        [] (Identified& i) { i.composition.roles[0].controls[0].value = 19; },
        [] (Identified& i) { i.composition.seed = 43; },
        [] (Identified& i) { i.composition.family = 2; },
        [] (Identified& i) { i.composition.mode = 1; },
        [] (Identified& i) { i.composition.sourceHash = "other"; },
        [] (Identified& i) { i.composition.plan.scale = 0; },
        [] (Identified& i) { i.composition.plan.ensembleLogic = 1; },
        [] (Identified& i) { i.composition.plan.rhythmFeel = 0; },
        [] (Identified& i) { i.session.analysis.bpm = 120.00000001; },
        [] (Identified& i) { i.session.analysis.tempoMap.pop_back(); },
        [] (Identified& i) { i.composition.voiceCount = 3; },
    };
    for (std::size_t k = 0; k < std::size (changes); ++k)
    {
        Identified changed = base;
        changes[k](changed);
        EXPECT_NE (changed.id(), id) << "change " << k;
    }
}
} // namespace
} // namespace quorelle
