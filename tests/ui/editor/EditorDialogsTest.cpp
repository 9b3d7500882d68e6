// APPLY CORRECTIONS, the support information and the CAPTURE button, through a
// real processor and its controller.

#include "EditorFixture.h"

#include "support/EditorSessions.h"
#include "support/ScratchFolder.h"
#include "support/SourceFixtures.h"
#include "ui/editor/SupportInformation.h"

#include <gtest/gtest.h>

namespace quorelle::test
{
namespace
{

// Looks up a control by the name the editor gives it and casts it to the asked type; a missing
// control or one of another type throws, so the test fails at once instead of using a null
// pointer.
template <typename Control>
Control& control (QuorelleEditor& editor, const char* name)
{
    auto* found = dynamic_cast<Control*> (editor.findControl (name));
    if (found == nullptr)
        throw std::runtime_error (std::string ("no control ") + name);
    return *found;
}

void click (QuorelleEditor& editor, const char* name)
{
    // triggerClick only posts the click, so the dispatch loop runs for 20 ms afterwards; the
    // button's handler has run by the time the caller reads the controller's revision or the
    // status.
    control<juce::Button> (editor, name).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// Two MIDI sources, so that offsets have something to land on.
void importTwoLoops (QuorelleProcessor& processor, const ScratchFolder& folder)
{
    const auto loop = sixteenBarLoop();
    // One byte block is written under two file names, so the two sources are identical and only
    // their offsets can tell them apart.
    const auto bytes = midiFileBytes (loop.notes, { makeTempoEvent (0, 500000), makeMeterEvent (0, 4, 2) });
    const auto first = folder.write ("First.mid", bytes);
    const auto second = folder.write ("Second.mid", bytes);
    // The revision is taken before posting, so waitForCommit can wait for the import's own commit.
    const auto before = processor.controller.currentRevision();
    processor.controller.importFiles ({ first.getFullPathName(), second.getFullPathName() }, 0.0, false);
    waitForCommit (processor, before);
}

// Returns the item ID, not the row index, because setSelectedId takes IDs; a name the box does not
// list throws.
int centreIdOf (juce::ComboBox& box, const juce::String& name)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == name)
            return box.getItemId (i);
    throw std::runtime_error ("no centre " + name.toStdString());
}

// Members are built in declaration order and destroyed in reverse, so the scratch folder is made
// before the processor imports from it and is deleted only after the editor and processor are
// gone.
struct DialogsFixture : testing::Test
{
    DialogsFixture()
    {
        importTwoLoops (fixture.processor, folder);
        editor().refresh(); // the refresh fills the fields from a new session; typing comes after
    }

    void type (const char* field, const juce::String& text)
    {
        // The false argument sends no change notification, so typing alone changes nothing; only
        // APPLY CORRECTIONS reads the fields.
        control<juce::TextEditor> (editor(), field).setText (text, false);
    }

    // Presses APPLY CORRECTIONS and waits for the controller's commit.
    const SessionState& applyAndWait()
    {
        const auto before = fixture.processor.controller.currentRevision();
        click (editor(), "applyButton");
        waitForCommit (fixture.processor, before);
        editor().refresh();
        // The snapshot is kept in a member so that the reference returned below stays valid; the
        // next call replaces it, and the earlier reference must not be used after that.
        snapshot = fixture.processor.controller.snapshot();
        return *snapshot.state;
    }

    QuorelleEditor& editor() { return *fixture.editor; }

    ScratchFolder folder;
    EditorFixture fixture { 1180, true };
    SessionSnapshot snapshot;
};

TEST_F (DialogsFixture, CorrectionsReachTheControllerAsTheFieldsRead)
{
    auto& centre = control<juce::ComboBox> (editor(), "centreBox");
    centre.setSelectedId (centreIdOf (centre, "F#"), juce::dontSendNotification);
    type ("bpmEditor", "96");
    // Leading zeros are accepted: "000123" reads as seed 123.
    type ("seedEditor", "000123");
    type ("offsetsEditor", "0, 1.5");
    const auto& state = applyAndWait();
    EXPECT_EQ (snapshot.status, "Corrections applied. Generate for the updated source.");
    EXPECT_EQ (state.tonicOverride, 6);
    EXPECT_EQ (state.tempoOverride, 96.0);
    EXPECT_EQ (state.seed, 123u);
    ASSERT_EQ (state.sources.size(), 2u);
    EXPECT_EQ (state.sources[0].offset, 0);
    // 1.5 beats become 1440 ticks, which matches 960 ticks per beat (1.5 × 960 = 1440); the first
    // offset, 0, stays 0.
    EXPECT_EQ (state.sources[1].offset, 1440);

    // Empty fields: no offsets (the sources keep theirs), seed 0, automatic
    // tempo and centre.
    centre.setSelectedId (centreIdOf (centre, "Auto centre"), juce::dontSendNotification);
    type ("bpmEditor", "");
    type ("seedEditor", "");
    type ("offsetsEditor", "");
    const auto& cleared = applyAndWait();
    EXPECT_EQ (cleared.tonicOverride, -1);
    EXPECT_EQ (cleared.tempoOverride, 0.0);
    EXPECT_EQ (cleared.seed, 0u);
    // The second source still has the 1440 ticks from the first apply, because an empty offsets
    // field posts no offsets.
    EXPECT_EQ (cleared.sources[1].offset, 1440);

    // An empty field between commas is an offset of 0 there.
    type ("offsetsEditor", "2,,");
    const auto& zeroed = applyAndWait();
    // "2,," gives the first source 2 × 960 = 1920 ticks and the second the empty field's 0.
    EXPECT_EQ (zeroed.sources[0].offset, 1920);
    EXPECT_EQ (zeroed.sources[1].offset, 0);
}

TEST_F (DialogsFixture, ABadOffsetsTextPostsNothingAndSaysWhy)
{
    // Each text fails in a different way: a negative value, a non-number, a bad field after good
    // ones, a value just above 1024 beats, and a number too large to hold.
    for (const char* text : { "-1", "a", "1, 2,x", "1024.01", "0.5,99999999999999999999999999999999999999999" })
    {
        type ("offsetsEditor", text);
        const auto before = fixture.processor.controller.currentRevision();
        click (editor(), "applyButton");
        // Posting raises the revision at once, so an unchanged one means nothing was posted.
        EXPECT_EQ (fixture.processor.controller.currentRevision(), before) << text;
        EXPECT_EQ (control<juce::Label> (editor(), "statusLabel").getText(),
                   "! Source offsets must be nonnegative beat values, separated by commas.")
            << text;
        // A refused text stays in the field, so it can be corrected instead of typed again.
        EXPECT_EQ (control<juce::TextEditor> (editor(), "offsetsEditor").getText(), text);
    }
}

// A seed the session could not be loaded with again is refused before posting.
TEST_F (DialogsFixture, ASeedOfTenToTheEighteenthPostsNothing)
{
    // 10^18 has 19 digits, one more than the limit; the 18 nines below are the largest value
    // accepted.
    type ("seedEditor", "1000000000000000000");
    const auto before = fixture.processor.controller.currentRevision();
    click (editor(), "applyButton");
    EXPECT_EQ (fixture.processor.controller.currentRevision(), before);
    EXPECT_EQ (control<juce::Label> (editor(), "statusLabel").getText(),
               "! Seed must be a whole number of at most 18 digits.");

    type ("seedEditor", "999999999999999999");
    EXPECT_EQ (applyAndWait().seed, 999999999999999999ull);
}

TEST_F (DialogsFixture, TheSupportInformationNamesTheBuildHostAudioSettingsAndStatus)
{
    // The refresh after the rate change is what makes the support text pick up 48000 and 512.
    fixture.processor.setRateAndBufferSizeDetails (48000.0, 512);
    editor().refresh();
    const auto lines = juce::StringArray::fromLines (editor().supportInformation());
    ASSERT_EQ (lines.size(), 5);
    // Outside a plug-in wrapper the format is unknown.
    EXPECT_EQ (lines[0], "Quorelle 1.0.0 / JUCE 7.0.5 / Format unavailable");
    // The host line is built from PluginHostType at run time, because the host description depends
    // on where the test runs.
    EXPECT_EQ (lines[1], juce::String ("Host: ") + juce::PluginHostType().getHostDescription());
    EXPECT_EQ (lines[2], "Sample rate: 48000");
    EXPECT_EQ (lines[3], "Block: 512");
    EXPECT_EQ (lines[4], "Source analyzed. Check centre and BPM, then Generate.");
    // The text has no trailing newline, so splitting it into lines gives exactly five.
    EXPECT_FALSE (editor().supportInformation().endsWithChar ('\n'));
}

TEST (SupportInformation, FiveLinesForAVst3Host)
{
    EXPECT_EQ (quorelle::ui::supportInformation (juce::AudioProcessor::wrapperType_VST3, "Bitwig Studio", 48000.0, 512,
                                                 "Corrections applied. Generate for the updated source."),
               "Quorelle 1.0.0 / JUCE 7.0.5 / VST3 Instrument\n"
               "Host: Bitwig Studio\n"
               "Sample rate: 48000\n"
               "Block: 512\n"
               "Corrections applied. Generate for the updated source.");
    // Whole rates print without a decimal point, a fractional rate keeps its fraction, and 1e6
    // prints in exponent form.
    const std::vector<std::pair<double, const char*>> rates = {
        { 44100.0, "44100" }, { 0.0, "0" }, { 88200.0, "88200" }, { 44100.5, "44100.5" }, { 1.0e6, "1e+06" },
    };
    for (const auto& [rate, text] : rates)
        EXPECT_EQ (quorelle::ui::sampleRateText (rate), text);
}

// Prepares the processor for 48 kHz and 512-sample blocks and sizes the buffer to the larger of
// the input and output channel counts, so each block() call is a valid audio callback.
struct CaptureFixture : testing::Test
{
    CaptureFixture()
    {
        processor().setRateAndBufferSizeDetails (48000.0, 512);
        processor().prepareToPlay (48000.0, 512);
        buffer.setSize (std::max (processor().getTotalNumInputChannels(), processor().getTotalNumOutputChannels()),
                        512);
    }

    QuorelleProcessor& processor() { return fixture.processor; }
    void block() { processor().processBlock (buffer, midi); }
    // Counts JUCE modal components, so a test can show that a click opened no confirmation box.
    int openBoxes() const { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }

    EditorFixture fixture;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// A capture that is Armed is cancelled straight back to Idle, while one that is Recording only
// moves to StopRequested; in neither case is a box opened.
TEST_F (CaptureFixture, CaptureWhileUnderWayStopsItWithoutAsking)
{
    processor().startCapture (false);
    ASSERT_EQ (processor().captureState.load(), CaptureState::Armed);
    click (*fixture.editor, "captureButton");
    EXPECT_EQ (processor().captureState.load(), CaptureState::Idle);
    EXPECT_EQ (openBoxes(), 0);

    processor().startCapture (false);
    // One audio block is enough to move an Armed capture to Recording.
    block();
    ASSERT_EQ (processor().captureState.load(), CaptureState::Recording);
    click (*fixture.editor, "captureButton");
    EXPECT_EQ (processor().captureState.load(), CaptureState::StopRequested);
    EXPECT_EQ (openBoxes(), 0);
}

TEST_F (CaptureFixture, WithNoSourcesCaptureStartsAtOnceWithTheChosenRouting)
{
    click (*fixture.editor, "captureButton");
    EXPECT_EQ (openBoxes(), 0);
    ASSERT_EQ (processor().captureState.load(), CaptureState::Armed);
    block();
    EXPECT_EQ (processor().captureState.load(), CaptureState::Recording); // audio: records without a tempo
    processor().stopCapture();
    // After stopCapture, one more block is needed before collect() returns the take.
    block();
    ASSERT_TRUE (processor().capture.collect());

    // Routing item 2 is the MIDI routing, which the comment below bears out through the tempo
    // check.
    control<juce::ComboBox> (*fixture.editor, "routingBox").setSelectedId (2, juce::dontSendNotification);
    click (*fixture.editor, "captureButton");
    ASSERT_EQ (processor().captureState.load(), CaptureState::Armed);
    block();
    // A MIDI take needs a tempo, and this host gives none: it ends at once with that flag.
    EXPECT_EQ (processor().captureState.load(), CaptureState::Finished);
    EXPECT_EQ (processor().captureFlags.load(), captureFlag::noMidiBpm);
}

} // namespace
} // namespace quorelle::test
