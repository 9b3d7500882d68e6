#pragma once

// The plug-in's window. It is drawn on a fixed canvas of 1180 x 820 design
// units (`content`), scaled uniformly to the window's width; it reads the
// session only through its own copy of the controller's last snapshot and
// reaches the processor's parameters and option settings directly.
// Message thread only.

#include "plugin/QuorelleProcessor.h"
#include "release/Reminder.h"
#include "session/SessionSnapshot.h"
#include "ui/cards/DragButton.h"
#include "ui/editor/DesktopHooks.h"
#include "ui/cards/RoleCard.h"
#include "ui/drawer/AdvancedDrawer.h"
#include "ui/help/HelpOverlay.h"
#include "ui/lanes/EnsembleOverview.h"
#include "ui/sourcepanel/SourcePanel.h"
#include "ui/theme/Theme.h"
#include "ui/workspace/Workspace.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QuorelleEditor : public juce::AudioProcessorEditor,
                       public juce::FileDragAndDropTarget,
                       public juce::TextDragAndDropTarget,
                       private juce::Timer
{
public:
    explicit QuorelleEditor (QuorelleProcessor& processor);
    ~QuorelleEditor() override;

    // Resizes to 100, 125 or 150 percent of the canvas and remembers the width
    // for the next window; any other percentage does nothing.
    void setUiScale (int percent);

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInTextDrag (const juce::String& text) override;
    void textDragEnter (const juce::String& text, int x, int y) override;
    void textDragExit (const juce::String& text) override;
    void textDropped (const juce::String& text, int x, int y) override;

    // Brings the controls in line with the processor and, when the controller
    // published something new, rebuilds what the window shows from its snapshot.
    void refresh();
    void syncPills();

    // Rebuilds every text, lane and enabled state from a snapshot of the
    // session (the refresh does this with the controller's newest one).
    void showSnapshot (quorelle::SessionSnapshot snapshot, int captureState);

    // The timer's steps after each refresh, callable without a timer: the
    // playheads follow the preview and source positions, and while Shift or Alt
    // is held (modifierHeld) the tooltip of the control under the mouse (a point
    // of the design canvas) shows in the info box.
    void movePlayheads();
    void showControlInfo (bool modifierHeld, juce::Point<int> mouse);

    // The control laid out under a name of the layout table ("modePills[2]",
    // "roleCards[1].lane"), or null.
    juce::Component* findControl (const juce::String& name) const;

    // Dropped text (file names or file:/// links, one per line) to the paths it
    // names; empty when any line is unusable.
    static juce::StringArray filesFromDroppedText (const juce::String& text);

    // The file dialogs, questions and host drag of the intake and the exports;
    // empty hooks use the real ones (DesktopHooks.h).
    quorelle::ui::DesktopHooks desktopHooks;

    juce::Component& getContent() noexcept { return content; }

    // The settings menu as SET shows it (its size items ticked from the stored
    // width), and the text its "Copy support info" puts on the clipboard.
    juce::PopupMenu settingsMenu() const;
    juce::String supportInformation() const;

private:
    void timerCallback() override;

    void addControl (juce::Component& control, const juce::String& id, const juce::String& tooltip);
    void addControl (juce::Component& control, const juce::String& layoutName);
    void rememberAs (juce::Component& control, const juce::String& layoutName);

    // Construction, one step per group of controls.
    void buildHeaderAndSourceRow();
    void buildPills();
    void buildMoodAndPreviewRows();
    void buildRoleCard (int role);
    void buildMacrosAndFooter();
    void buildDrawer();
    void addAttachments();

    // The painting behind the controls, in design units.
    void paintHeader (juce::Graphics& g) const;
    void paintStrips (juce::Graphics& g) const;
    void paintCards (juce::Graphics& g) const;
    void paintMacroBox (juce::Graphics& g) const;
    int cardsInUse() const;

    // The refresh's rebuild from `shown`.
    void showSources();
    int currentCaptureState() const;
    void showStatus (int captureState);
    void showDrawerFields();
    void showComposition();
    void showEnabledStates (int captureState);
    void showSettingsHint();

    // What the controls do, one file per group: the source intake
    // (SourceIntake.cpp), the commands (EditorCommands.cpp), the exports and
    // drags (MidiExport.cpp), the dialogs (EditorDialogs.cpp), the help overlay
    // (EditorHelp.cpp) and the workspace (EditorWorkspace.cpp).
    void chooseFiles();
    void toggleCapture();
    void showHelp();
    void settings();
    void showWorkspace (int tab);
    void exportFile (int role, bool drag);
    void exportParts();
    void applyCorrections();
    void toggleSourceAudition();
    void undo (bool redo);
    void generate (quorelle::Operation operation, int role);
    void cancelCommand();
    void toggleMute (int role, bool solo);
    void toggleLock (int role);
    void chooseMode (int pill);
    void chooseVoices (int pill);
    void chooseLogic (int pill);
    void chooseMood (int pill);
    void moodBlendChanged();
    void feelChanged();
    void scaleChanged();
    void tensionChanged();
    void motionChanged();
    void dimensionToggled (int dimension);
    void togglePreview (int role);
    void toggleAdvanced (bool open);
    void updatePreviewButtons();
    void acceptFiles (juce::StringArray files);
    // The dialogs' steps after an answer (EditorDialogs.cpp).
    void settingsChosen (int itemId);
    void startCaptureNow();
    // The refresh's hand-off of a new snapshot to an open workspace.
    void handSnapshotToWorkspace();

    // The intake's and the exports' steps (SourceIntake.cpp, MidiExport.cpp).
    void importNow (const juce::StringArray& files);
    void exportTo (const juce::File& chosen, int role);
    void dragOut (const juce::File& file);
    void openFileDialog (const quorelle::ui::FileDialogRequest& request, quorelle::ui::FileDialogAnswer answer);
    void ask (const quorelle::ui::QuestionRequest& question, quorelle::ui::QuestionAnswer answer);

    miravolteks::release::Reminder reminder;
    juce::StringArray acceptedPatterns;
    QuorelleProcessor& processor;
    quorelle::ui::Theme theme;
    juce::Component content;
    quorelle::ui::SourcePanel sourcePanel;
    quorelle::ui::EnsembleOverview overview;
    juce::TextButton chooseButton { "CHOOSE FILES" }, captureButton { "CAPTURE" }, sourcePlayButton, helpButton { "?" },
        settingsButton { "SET" }, generateButton { "GENERATE" }, cancelButton { "CANCEL" },
        ensembleButton { "ENSEMBLE" }, variateButton { "VARIATE" }, newIdeaButton { "NEW IDEA" },
        exportButton { "EXPORT MIDI" }, undoButton { "UNDO" }, redoButton { "REDO" }, advancedButton { "ADVANCED" };
    quorelle::ui::DragButton dragAllButton { "DRAG ALL" };
    juce::TextButton workspaceButton { "SOURCES / IDEAS" }, exportPartsButton { "EXPORT PARTS" },
        detailsButton { "DETAILS" };
    std::array<juce::TextButton, 4> modePills;
    std::array<juce::TextButton, 3> voicePills;
    std::array<juce::TextButton, 4> logicPills;
    std::array<juce::TextButton, 5> moodPills;
    juce::Slider moodBlendSlider, tensionSlider, motionSlider;
    juce::ComboBox feelBox, scaleBox;
    juce::Label statusLabel, infoLabel;
    std::array<quorelle::ui::RoleCard, 3> roleCards;
    std::array<juce::Slider, 4> macroSliders;
    juce::ToggleButton identityToggle { "Keep identity" }, hostSyncToggle { "Host sync" };
    quorelle::ui::AdvancedDrawer drawer;
    juce::ComboBox centreBox, routingBox;
    juce::TextEditor bpmEditor, seedEditor, offsetsEditor;
    juce::TextButton applyButton { "APPLY CORRECTIONS" }, doneButton { "DONE" };
    std::array<juce::ToggleButton, 4> dimensionToggles;
    std::array<juce::Label, 7> drawerLabels;
    // The help overlay and the workspace, created when first opened; both cover
    // the whole canvas.
    std::unique_ptr<quorelle::ui::HelpOverlay> helpOverlay;
    std::unique_ptr<quorelle::ui::Workspace> workspace;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    quorelle::SessionSnapshot shown;
    bool advancedOpen = false;
    std::int64_t lastRevision = -1;
    std::int32_t lastCaptureState = -1;

    // Every laid-out control under its layout-table name, filled while building.
    std::vector<std::pair<juce::String, juce::Component*>> controlsByName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorelleEditor)
};
