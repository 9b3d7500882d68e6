// Which drops the editor offers, what dropped text names, and how files reach
// the import: at once, after the replace question, or not at all.

#include "EditorFixture.h"

#include "support/EditorSessions.h"
#include "support/FakeDesktop.h"

#include "ui/editor/DropIntake.h"
#include "ui/sourcepanel/SourcePanel.h"

#include "engine/Engine.h"

#include <gtest/gtest.h>

namespace quorelle::test
{
namespace
{

// Splits sourceFilePatterns() at each ";" into separate entries, with no quote characters. The
// result is the pattern list that namesAcceptedSources and acceptsDrop take as their second
// argument.
juce::StringArray sourcePatterns()
{
    juce::StringArray patterns;
    patterns.addTokens (sourceFilePatterns(), ";", "");
    return patterns;
}

// Returns count copies of the same path. A count of zero or less leaves the list empty. The
// sixteen and seventeen cases use it to sit on either side of the count bound.
juce::StringArray repeated (const juce::String& path, int count)
{
    juce::StringArray paths;
    for (int i = 0; i < count; ++i)
        paths.add (path);
    return paths;
}

// The rules are at least one and at most sixteen entries, and each must be an absolute POSIX path.
// The extension must close the name and is matched case-insensitively, so ".WAV" and ".MiDi" pass
// while "a.wav.txt" and "wav" fail. A single bad entry refuses the whole list rather than being
// dropped from it.
TEST (DropIntake, OffersOneToSixteenAbsolutePathsOfSourceFiles)
{
    struct Case
    {
        const char* what;
        juce::StringArray files;
        bool offered;
    };
    const std::vector<Case> cases {
        { "an upper-case extension", { "/music/Take.WAV" }, true },
        { "MIDI and FLAC", { "/music/a.mid", "/music/b.flac", "/music/c.MiDi" }, true },
        { "sixteen files", repeated ("/music/a.wav", 16), true },
        { "nothing", {}, false },
        { "seventeen files", repeated ("/music/a.wav", 17), false },
        { "a wav with .txt after it", { "/music/a.wav.txt" }, false },
        { "a name without extension", { "/music/wav" }, false },
        { "a relative path", { "music/a.wav" }, false },
        { "a home-relative path", { "~/a.wav" }, false },
        { "a Windows drive path", { "C:\\music\\a.wav" }, false },
        { "a Windows drive alone", { "C:" }, false },
        { "a Windows network path", { "\\\\server\\share\\a.wav" }, false },
        { "one unusable entry among good ones", { "/music/a.wav", "b.wav" }, false },
        { "an empty entry", { "" }, false },
    };
    const auto patterns = sourcePatterns();
    // Each case streams its description, so a failing row names itself.
    for (const auto& c : cases)
        EXPECT_EQ (ui::namesAcceptedSources (c.files, patterns), c.offered) << c.what;
}

// Each flag is cleared again before the next one is set, so every refusal can be blamed on one
// condition alone.
TEST (DropIntake, NothingIsOfferedWhileTheEditorIsBusyOrCovered)
{
    const auto patterns = sourcePatterns();
    const juce::StringArray files { "/music/a.wav" };
    juce::Component help, workspace;

    // A default IntakeState accepts, so it starts idle, with the drawer closed and no overlays.
    ui::IntakeState state;
    EXPECT_TRUE (ui::acceptsDrop (state, files, patterns));
    state.busy = true;
    EXPECT_FALSE (ui::acceptsDrop (state, files, patterns));
    state.busy = false;
    state.advancedOpen = true;
    EXPECT_FALSE (ui::acceptsDrop (state, files, patterns));
    state.advancedOpen = false;

    // The overlays count while they are shown, not for having been opened.
    state.helpOverlay = &help;
    help.setVisible (true);
    EXPECT_FALSE (ui::acceptsDrop (state, files, patterns));
    help.setVisible (false);
    EXPECT_TRUE (ui::acceptsDrop (state, files, patterns));
    // The help pointer stays set while its overlay is hidden, so this also shows that a hidden
    // overlay does not block the workspace checks.
    state.workspace = &workspace;
    workspace.setVisible (true);
    EXPECT_FALSE (ui::acceptsDrop (state, files, patterns));
    workspace.setVisible (false);
    EXPECT_TRUE (ui::acceptsDrop (state, files, patterns));
}

// Each line is trimmed, and blank lines are skipped. One pair of double or single quotes is
// stripped. A file link is only taken with an empty host, and its percent escapes are decoded
// while "+" is kept. Any other non-blank line makes the whole result empty, not just that line.
TEST (DroppedText, NamesTheFilesOfItsLines)
{
    struct Case
    {
        const char* what;
        juce::String text;
        juce::StringArray paths;
    };
    const std::vector<Case> cases {
        { "quoted lines with blank lines between",
          "\"/music/My Take.wav\"\r\n\r\n   \n  '/music/b.mid'  \n\n",
          { "/music/My Take.wav", "/music/b.mid" } },
        { "a file link with escapes", "file:///music/My%20Take.wav", { "/music/My Take.wav" } },
        { "a file link in capitals", "FILE:///music/a.wav", { "/music/a.wav" } },
        { "a plus sign stays a plus sign", "file:///music/a+b.wav", { "/music/a+b.wav" } },
        { "a quoted file link", "\"file:///music/a.wav\"", { "/music/a.wav" } },
        { "a web link", "http://example.com/a.wav", {} },
        { "one web link among paths", "/music/a.wav\nhttps://example.com/b.wav", {} },
        { "a file link with a host", "file://server/music/a.wav", {} },
        { "a path holding a scheme", "/music/a://b.wav", {} },
        { "a relative line", "/music/a.wav\nb.wav", {} },
        { "a Windows path", "C:\\music\\a.wav", {} },
        { "only blank lines", "\n  \r\n", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QuorelleEditor::filesFromDroppedText (c.text), c.paths) << c.what;
}

TEST (DroppedText, RefusesMoreThanSixteenLinesOrSixtyFiveThousandCharacters)
{
    const auto lines = [] (int count)
    {
        juce::StringArray text;
        for (int i = 0; i < count; ++i)
            text.add ("/music/" + juce::String (i) + ".wav");
        return text;
    };
    // Seventeen lines yield no paths at all rather than the first sixteen.
    EXPECT_EQ (QuorelleEditor::filesFromDroppedText (lines (16).joinIntoString ("\n")).size(), 16);
    EXPECT_TRUE (QuorelleEditor::filesFromDroppedText (lines (17).joinIntoString ("\n")).isEmpty());
    // Blank lines do not count towards the sixteen.
    EXPECT_EQ (QuorelleEditor::filesFromDroppedText (lines (16).joinIntoString ("\n\n\n")).size(), 16);

    // The name is "/" plus (max - 5) letters plus ".wav", so its length is 1 + (max - 5) + 4 =
    // max, exactly on the limit. Appending "\n" makes it max + 1 characters, and that is refused
    // even though the newline only adds a blank line.
    const auto longest = "/" + juce::String::repeatedString ("a", ui::maxDroppedTextCharacters - 5) + ".wav";
    ASSERT_EQ (longest.length(), ui::maxDroppedTextCharacters);
    EXPECT_EQ (QuorelleEditor::filesFromDroppedText (longest), juce::StringArray (longest));
    EXPECT_TRUE (QuorelleEditor::filesFromDroppedText (longest + "\n").isEmpty());
}

// A processor, its editor with the desktop faked, and a MIDI file to drop.
struct IntakeFixture : EditorFixture
{
    // The base class is built first, so *editor already exists when the FakeDesktop is given it.
    // From then on, the questions and file dialogs the editor raises are recorded in
    // desktop.questions and desktop.dialogs instead of being shown.
    IntakeFixture() : desktop (*editor)
    {
        // This runs in the body, after every member including folder is constructed, so the
        // scratch folder exists to receive the file.
        loop = folder.write ("Loop.mid", midiFileBytes (sixteenBarLoop().notes, { makeTempoEvent (0, 500000) }));
    }

    // Finds the control named "sourcePanel" and views it as the SourcePanel. The tests read its
    // hasSource and dragHover flags and set its busy flag through this.
    quorelle::ui::SourcePanel& panel()
    {
        return *dynamic_cast<quorelle::ui::SourcePanel*> (editor->findControl ("sourcePanel"));
    }

    // The refresh lets the editor pick up the finished import before hasSource is checked.
    void loadSources()
    {
        importLoopAndPulse (processor, folder);
        editor->refresh();
        ASSERT_TRUE (panel().hasSource);
    }

    // The controller's revision counter. A test compares it before and after an action to tell
    // whether anything was posted.
    std::uint64_t revision() { return processor.controller.currentRevision(); }

    // Calls the handler directly, so the dialog request is recorded synchronously and dialogs can
    // be inspected right after.
    void clickChoose()
    {
        auto* choose = dynamic_cast<juce::Button*> (editor->findControl ("chooseButton"));
        ASSERT_NE (choose, nullptr);
        choose->onClick();
    }

    FakeDesktop desktop;
    ScratchFolder folder;
    juce::File loop;
};

TEST (EditorIntake, OffersDropsOnlyWhileIdleAndUncovered)
{
    IntakeFixture fixture;
    auto& editor = *fixture.editor;
    const juce::StringArray files { fixture.loop.getFullPathName() };
    EXPECT_TRUE (editor.isInterestedInFileDrag (files));
    EXPECT_TRUE (editor.isInterestedInTextDrag ("file://" + fixture.loop.getFullPathName()));
    EXPECT_FALSE (editor.isInterestedInTextDrag ("https://example.com/Loop.mid"));
    EXPECT_FALSE (editor.isInterestedInTextDrag (""));

    // A busy panel refuses file drags and text drags alike.
    fixture.panel().busy = true;
    EXPECT_FALSE (editor.isInterestedInFileDrag (files));
    EXPECT_FALSE (editor.isInterestedInTextDrag (fixture.loop.getFullPathName()));

    // A second fixture built with the advanced drawer showing refuses the same file that the first
    // one offered.
    EditorFixture withDrawer (1180, true);
    EXPECT_FALSE (withDrawer.editor->isInterestedInFileDrag (files));
}

TEST (EditorIntake, TheDropHighlightLastsFromEnterToExitOrDrop)
{
    IntakeFixture fixture;
    auto& editor = *fixture.editor;
    const juce::StringArray files { fixture.loop.getFullPathName() };
    editor.fileDragEnter (files, 10, 10);
    EXPECT_TRUE (fixture.panel().dragHover);
    editor.fileDragExit (files);
    EXPECT_FALSE (fixture.panel().dragHover);
    editor.textDragEnter (files[0], 10, 10);
    EXPECT_TRUE (fixture.panel().dragHover);
    editor.textDragExit (files[0]);
    EXPECT_FALSE (fixture.panel().dragHover);

    // A drop refused at drop time still ends the highlight.
    editor.fileDragEnter (files, 10, 10);
    // busy is set after the enter, so the refusal happens at drop time. The unchanged revision
    // shows nothing was posted.
    fixture.panel().busy = true;
    const auto before = fixture.revision();
    editor.filesDropped (files, 10, 10);
    EXPECT_FALSE (fixture.panel().dragHover);
    EXPECT_EQ (fixture.revision(), before);
    editor.textDragEnter (files[0], 10, 10);
    editor.textDropped (files[0], 10, 10);
    EXPECT_FALSE (fixture.panel().dragHover);
    EXPECT_EQ (fixture.revision(), before);
}

TEST (EditorIntake, ADropOnAnEmptySessionImportsAtOnceWithTheHostTempo)
{
    IntakeFixture fixture;
    const auto spaced = fixture.folder.path().getChildFile ("My Loops").getChildFile ("Loop 1.mid");
    ASSERT_TRUE (spaced.getParentDirectory().createDirectory());
    ASSERT_TRUE (fixture.loop.copyFileTo (spaced));

    // The host tempo is stored before the drop, and the imported source records this value.
    fixture.processor.hostBpm.store (96.0);
    const auto before = fixture.revision();
    // The quotes, the %20 escapes and the trailing CRLF are all undone by filesFromDroppedText. No
    // question is raised because the session has no source yet.
    fixture.editor->textDropped ("\"file://" + spaced.getFullPathName().replace (" ", "%20") + "\"\r\n", 5, 5);
    EXPECT_TRUE (fixture.desktop.questions.empty());
    EXPECT_GT (fixture.revision(), before);

    // Waits until the session settles past the recorded revision, then returns that snapshot. An
    // empty detail means the import reported no problem.
    const auto snapshot = settledAfter (fixture.processor, before);
    EXPECT_EQ (snapshot.detail, "");
    ASSERT_EQ (snapshot.state->sources.size(), 1u);
    EXPECT_EQ (snapshot.state->sources.front().path, spaced.getFullPathName());
    EXPECT_EQ (snapshot.state->sources.front().hostTempo, 96.0);
}

TEST (EditorIntake, LoadedSourcesAreReplacedOnlyWhenTheQuestionIsConfirmed)
{
    IntakeFixture fixture;
    fixture.loadSources();
    auto& questions = fixture.desktop.questions;
    const juce::StringArray files { fixture.loop.getFullPathName() };

    fixture.processor.hostBpm.store (90.0);
    const auto before = fixture.revision();
    // A drop over loaded sources asks first and posts nothing until the answer comes.
    fixture.editor->filesDropped (files, 5, 5);
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0].request.title, "Replace the current source?");
    EXPECT_EQ (questions[0].request.message,
               "The new files will be analyzed together. Previous source and MIDI stay available in Undo.");
    EXPECT_EQ (questions[0].request.confirmButton, "REPLACE");
    EXPECT_EQ (questions[0].request.cancelButton, "CANCEL");
    EXPECT_EQ (fixture.revision(), before) << "nothing is imported before the answer";

    // Answer 0 leaves the revision unchanged, so it cancels; answer 1 below imports.
    questions[0].answer (0);
    EXPECT_EQ (fixture.revision(), before);

    fixture.editor->filesDropped (files, 5, 5);
    ASSERT_EQ (questions.size(), 2u);
    // The tempo of the moment of the answer, not of the drop.
    fixture.processor.hostBpm.store (128.0);
    questions[1].answer (1);
    const auto snapshot = settledAfter (fixture.processor, before);
    EXPECT_EQ (snapshot.detail, "");
    ASSERT_EQ (snapshot.state->sources.size(), 1u);
    EXPECT_EQ (snapshot.state->sources.front().path, fixture.loop.getFullPathName());
    EXPECT_EQ (snapshot.state->sources.front().hostTempo, 128.0);
    // The replacement keeps the previous source on the undo history, as the question's message
    // promises.
    EXPECT_TRUE (snapshot.canUndo);
}

TEST (EditorIntake, AnswersAfterTheEditorClosedAreIgnored)
{
    IntakeFixture fixture;
    fixture.loadSources();
    fixture.editor->filesDropped ({ fixture.loop.getFullPathName() }, 5, 5);
    fixture.clickChoose();
    ASSERT_EQ (fixture.desktop.questions.size(), 1u);
    ASSERT_EQ (fixture.desktop.dialogs.size(), 1u);

    // Destroys the editor while both the replace question and the file dialog are still open.
    // Their late answers must post nothing.
    fixture.editor.reset();
    const auto before = fixture.revision();
    fixture.desktop.questions[0].answer (1);
    fixture.desktop.dialogs[0].answer ({ fixture.loop });
    EXPECT_EQ (fixture.revision(), before);
}

TEST (EditorIntake, TheFileDialogHandsEveryChosenFileToTheImport)
{
    IntakeFixture fixture;
    auto& dialogs = fixture.desktop.dialogs;
    fixture.clickChoose();
    ASSERT_EQ (dialogs.size(), 1u);
    EXPECT_EQ (dialogs[0].request.title, "Choose source audio or MIDI");
    // A default File means the dialog is given no starting folder.
    EXPECT_EQ (dialogs[0].request.start, juce::File());
    EXPECT_EQ (dialogs[0].request.filter, sourceFilePatterns());
    EXPECT_EQ (dialogs[0].request.flags, juce::FileBrowserComponent::openMode |
                                             juce::FileBrowserComponent::canSelectFiles |
                                             juce::FileBrowserComponent::canSelectMultipleItems);

    // Cancelled: nothing is posted.
    const auto before = fixture.revision();
    dialogs[0].answer ({});
    EXPECT_EQ (fixture.revision(), before);

    // The dialog's choice skips the drop rules; the import refuses too many files.
    fixture.panel().onClick();
    ASSERT_EQ (dialogs.size(), 2u);
    // Twenty copies of one file pass the dialog unchecked. The import still posts, so the revision
    // rises, and then settles with the limit detail and no sources.
    juce::Array<juce::File> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.add (fixture.loop);
    dialogs[1].answer (twenty);
    EXPECT_GT (fixture.revision(), before);
    const auto snapshot = settledAfter (fixture.processor, before);
    EXPECT_EQ (snapshot.detail, "Source limit is 16 files.");
    EXPECT_TRUE (snapshot.state->sources.empty());
}

TEST (EditorIntake, FilesChosenOverLoadedSourcesAreAskedAboutFirst)
{
    IntakeFixture fixture;
    fixture.loadSources();
    fixture.clickChoose();
    ASSERT_EQ (fixture.desktop.dialogs.size(), 1u);
    const auto before = fixture.revision();
    // Choosing files over loaded sources raises the replace question before anything is posted,
    // just as a drop does.
    fixture.desktop.dialogs[0].answer ({ fixture.loop });
    ASSERT_EQ (fixture.desktop.questions.size(), 1u);
    EXPECT_EQ (fixture.revision(), before);
    // Answer 1 confirms, and only then is the chosen file imported in place of the loaded sources.
    fixture.desktop.questions[0].answer (1);
    const auto snapshot = settledAfter (fixture.processor, before);
    ASSERT_EQ (snapshot.state->sources.size(), 1u);
    EXPECT_EQ (snapshot.state->sources.front().path, fixture.loop.getFullPathName());
}

} // namespace
} // namespace quorelle::test
