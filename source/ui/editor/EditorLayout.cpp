/*
 * Builds the table of design-unit rectangles that places the editor's controls, and turns stored
 * widths or menu percentages into window sizes. buildLayout lists the controls top to bottom: the
 * header, source row, pills, composition row, three role cards (through addCard), the macros and
 * footer, and finally the drawer's controls. editorLayout builds that vector once and returns the
 * same one on every call. Each entry is keyed by a name from indexedControlName or
 * cardControlName, or by a literal. That name must match, character for character, the name the
 * editor registers the control under, or the control gets no slot.
 */
#include "ui/editor/EditorLayout.h"

namespace quorelle::ui
{
namespace
{

void addCard (std::vector<LayoutSlot>& slots, int card)
{
    // Cards are 385 units apart from x = 32, so they start at 32, 417 and 802. The third card's
    // 346-wide rows end at 1148, inside the 1180 canvas.
    const auto x = 32 + 385 * card;
    const auto name = [card] (const char* member) { return cardControlName (card, member); };
    slots.push_back ({ name ("nameLabel"), { x, 453, 200, 22 } });
    slots.push_back ({ name ("badgeLabel"), { x + 208, 454, 138, 20 } });
    slots.push_back ({ name ("lane"), { x, 480, 346, 68 } });
    slots.push_back ({ name ("descriptionLabel"), { x, 552, 346, 28 } });
    slots.push_back ({ name ("playButton"), { x, 584, 34, 24 } });
    slots.push_back ({ name ("muteButton"), { x + 40, 584, 28, 24 } });
    slots.push_back ({ name ("soloButton"), { x + 73, 584, 28, 24 } });
    slots.push_back ({ name ("lockButton"), { x + 106, 584, 32, 24 } });
    slots.push_back ({ name ("varyButton"), { x + 143, 584, 34, 24 } });
    slots.push_back ({ name ("exportRoleButton"), { x + 182, 584, 30, 24 } });
    slots.push_back ({ name ("dragButton"), { x + 218, 584, 128, 24 } });
}

std::vector<LayoutSlot> buildLayout()
{
    // The header row at y = 12, then the source panel with its choose, capture and audition
    // buttons.
    std::vector<LayoutSlot> slots {
        { "workspaceButton", { 766, 12, 148, 28 } }, { "undoButton", { 922, 12, 64, 28 } },
        { "redoButton", { 992, 12, 64, 28 } },       { "helpButton", { 1064, 12, 36, 28 } },
        { "settingsButton", { 1106, 12, 54, 28 } },  { "sourcePanel", { 20, 62, 1140, 120 } },
        { "chooseButton", { 894, 72, 124, 28 } },    { "captureButton", { 1026, 72, 120, 28 } },
        { "sourcePlayButton", { 34, 112, 34, 32 } },
    };

    // Mode pills start every 59 units from x = 20 (20, 79, 138, 197) and are 56 wide, leaving 3
    // between them. Voice pills start every 45 units from x = 270.
    for (int i = 0; i < 4; ++i)
        slots.push_back ({ indexedControlName ("modePills", i), { 20 + 59 * i, 212, 56, 32 } });
    for (int i = 0; i < 3; ++i)
        slots.push_back ({ indexedControlName ("voicePills", i), { 270 + 45 * i, 212, 42, 32 } });

    // The logic pills get widths of their own, 82 to 136, to fit texts of different length.
    const juce::Rectangle<int> logic[] = {
        { 418, 212, 82, 32 }, { 504, 212, 102, 32 }, { 610, 212, 122, 32 }, { 736, 212, 136, 32 }
    };
    for (int i = 0; i < 4; ++i)
        slots.push_back ({ indexedControlName ("logicPills", i), logic[i] });

    slots.push_back ({ "generateButton", { 888, 204, 272, 42 } });
    // The cancel slot lies inside the generate button's rectangle. showEnabledStates makes cancel
    // visible only while busy.
    slots.push_back ({ "cancelButton", { 1054, 209, 100, 32 } });

    const juce::Rectangle<int> moods[] = {
        { 80, 265, 112, 28 }, { 198, 265, 74, 28 }, { 278, 265, 92, 28 }, { 376, 265, 82, 28 }, { 464, 265, 122, 28 }
    };
    for (int i = 0; i < 5; ++i)
        slots.push_back ({ indexedControlName ("moodPills", i), moods[i] });

    slots.insert (slots.end(), {
                                   { "moodBlendSlider", { 664, 267, 140, 24 } },
                                   { "feelBox", { 852, 265, 134, 28 } },
                                   { "scaleBox", { 1038, 265, 112, 28 } },
                                   { "ensembleButton", { 34, 378, 100, 28 } },
                                   { "variateButton", { 140, 378, 72, 28 } },
                                   { "newIdeaButton", { 218, 378, 78, 28 } },
                                   { "overview", { 308, 320, 840, 88 } },
                               });

    // Each card adds eleven slots, all offset from its own x.
    for (int card = 0; card < 3; ++card)
        addCard (slots, card);

    // Left to right on screen the rotaries run macroSliders[2], [1], tension, then [0], which is
    // not index order.
    slots.insert (slots.end(), {
                                   { "macroSliders[2]", { 132, 636, 98, 110 } },
                                   { "macroSliders[1]", { 346, 636, 98, 110 } },
                                   { "tensionSlider", { 560, 636, 98, 110 } },
                                   { "macroSliders[0]", { 774, 636, 98, 110 } },
                                   { "macroSliders[3]", { 904, 654, 240, 44 } },
                                   { "motionSlider", { 904, 722, 240, 24 } },
                                   { "hostSyncToggle", { 20, 764, 98, 24 } },
                                   { "identityToggle", { 124, 764, 116, 24 } },
                                   { "advancedButton", { 252, 762, 116, 26 } },
                                   { "detailsButton", { 376, 762, 90, 26 } },
                                   { "exportPartsButton", { 474, 762, 122, 26 } },
                                   { "dragAllButton", { 874, 762, 134, 26 } },
                                   { "exportButton", { 1016, 762, 144, 26 } },
                                   { "statusLabel", { 20, 795, 860, 22 } },
                                   // The drawer's controls, in the drawer's own coordinates,
                                   // which are the canvas' because the drawer covers it all.
                                   { "drawerLabels[6]", { 164, 248, 460, 22 } },
                                   { "doneButton", { 946, 246, 70, 26 } },
                                   { "drawerLabels[0]", { 164, 288, 160, 18 } },
                                   { "centreBox", { 164, 310, 170, 30 } },
                                   { "drawerLabels[1]", { 354, 288, 140, 18 } },
                                   { "bpmEditor", { 354, 310, 140, 30 } },
                                   { "drawerLabels[2]", { 514, 288, 160, 18 } },
                                   { "seedEditor", { 514, 310, 160, 30 } },
                                   { "drawerLabels[3]", { 694, 288, 180, 18 } },
                                   { "routingBox", { 694, 310, 180, 30 } },
                                   { "drawerLabels[4]", { 164, 362, 280, 18 } },
                                   { "offsetsEditor", { 164, 384, 490, 30 } },
                                   { "applyButton", { 694, 382, 322, 34 } },
                                   { "drawerLabels[5]", { 164, 446, 240, 18 } },
                               });

    // Dimension toggles sit every 165 units from x = 164 on the drawer's row at y = 474.
    for (int i = 0; i < 4; ++i)
        slots.push_back ({ indexedControlName ("dimensionToggles", i), { 164 + 165 * i, 474, 150, 26 } });
    return slots;
}

} // namespace

juce::String indexedControlName (const char* member, int index)
{
    // ("modePills", 2) gives "modePills[2]", the same spelling as the literal "macroSliders[2]"
    // entries in the table.
    return juce::String (member) + "[" + juce::String (index) + "]";
}

juce::String cardControlName (int card, const char* member)
{
    // (1, "lane") gives "roleCards[1].lane".
    return "roleCards[" + juce::String (card) + "]." + member;
}

const std::vector<LayoutSlot>& editorLayout()
{
    // Built on the first call only. A function-local static is initialised once even with
    // concurrent callers, and the returned reference stays valid for the rest of the program.
    static const auto slots = buildLayout();
    return slots;
}

juce::Rectangle<int> editorSizeForWidth (int storedWidth)
{
    // A stored width of 0 becomes 960, and the height is roundToInt (960 * 820 / 1180) =
    // roundToInt (667.1) = 667. Widths above 1770 become 1770, with a height of 1230.
    const auto width = juce::jlimit (minEditorWidth, maxEditorWidth, storedWidth);
    return { 0, 0, width, juce::roundToInt (width * static_cast<double> (designHeight) / designWidth) };
}

std::optional<juce::Rectangle<int>> editorSizeForScale (int percent)
{
    // Any other percentage gives nothing, including the 0 of a dismissed menu.
    if (percent != 100 && percent != 125 && percent != 150)
        return std::nullopt;
    // These three steps divide exactly: 125 % gives 1475 x 1025.
    return juce::Rectangle<int> { 0, 0, percent * designWidth / 100, percent * designHeight / 100 };
}

} // namespace quorelle::ui
