/*
 * Checks that a host block whose property name, child type, string value or string in an array
 * value holds bytes that are not UTF-8 is refused, while valid multibyte text is restored, and
 * that the next save still carries the session the fixture restored. Each block is built by
 * writing a tree with a run of "~" as long as the bytes under test, then overwriting that run in
 * the serialized bytes. The injected bytes therefore reach setStateInformation exactly as listed.
 */
#include "HostStateSessionFixture.h"

#include <algorithm>

using namespace quorelle;
using namespace quorelle::test;

namespace
{
// Replaces the first run of `placeholder` in `bytes` with `replacement`, of
// the same length.
StateBytes replaced (StateBytes bytes, const std::string& placeholder, const std::string& replacement)
{
    // The first match is the only one, since the session text never holds "~" and no fixed
    // property name does.
    const auto at = std::search (bytes.begin(), bytes.end(), placeholder.begin(), placeholder.end());
    EXPECT_NE (at, bytes.end()) << placeholder;
    // An equal length leaves the block's size unchanged, so any length written before the text
    // still matches.
    EXPECT_EQ (placeholder.size(), replacement.size());
    // When nothing is found the block goes back unchanged and the failure above names the
    // placeholder.
    if (at != bytes.end())
        std::copy (replacement.begin(), replacement.end(), at);
    return bytes;
}

} // namespace

TEST_F (HostStateSessionTest, NamesAndStringsThatAreNotUtf8AreRefusedAndTheNextSaveHoldsTheSession)
{
    struct Case
    {
        const char* what;
        std::string bytes; // in place of as many "~", which base64 text never holds
        bool accepted;
    };
    const Case cases[] = {
        { "a lead byte before the terminator", "k\xC0", false },
        { "a lone continuation byte", "k\x80", false },
        { "an overlong slash", "\xC0\xAF", false },
        { "an overlong zero", "\xE0\x80\x80", false },
        { "a surrogate", "\xED\xA0\x80", false },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80", false },
        { "a five-byte lead", "\xF8\x88\x80\x80", false },
        { "a cut four-byte character", "k\xF0\x9F\x8E", false },
        { "two bytes of Latin", "\xC3\xBC", true },
        { "three bytes of CJK", "\xE6\x97\xA5", true },
        { "four bytes of an emoji", "\xF0\x9F\x8E\xB5", true },
    };
    // A name of the tree's own properties, a child's type, and strings as a
    // value and inside an array value.
    const auto withPlaceholder = [] (juce::ValueTree tree, int where, int length)
    {
        // The run is as long as the case's bytes, e.g. four "~" for the four-byte emoji.
        const auto placeholder = juce::String::repeatedString ("~", length);
        juce::var list;
        switch (where)
        {
        case 0:
            tree.setProperty (juce::Identifier (placeholder), 1, nullptr);
            break;
        case 1:
            tree.appendChild (juce::ValueTree (juce::Identifier (placeholder)), nullptr);
            break;
        case 2:
            tree.setProperty ("text", placeholder, nullptr);
            break;
        default:
            list.append (placeholder);
            tree.setProperty ("list", list, nullptr);
        }
        // The placeholder goes back as a std::string so that replaced can search the raw bytes for
        // it.
        return std::make_pair (bytesOf (tree), placeholder.toStdString());
    };

    for (int where = 0; where < 4; ++where)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.what) + " at place " + std::to_string (where));
            // Reset each round: an accepted block restores scale 7, and a refused one must leave
            // this 0.
            processor.settings.scaleChoice = 0;
            // The block carries the session the processor holds now, with scale 7.
            const auto [bytes, placeholder] =
                withPlaceholder (hostTree (processor, processor.controller.serializedState(), 7), where,
                                 static_cast<int> (c.bytes.size()));
            const auto block = replaced (bytes, placeholder, c.bytes);
            const auto revision = processor.controller.currentRevision();
            setState (processor, block);
            if (c.accepted)
            {
                const auto restored = settledPast (processor, revision + 1);
                EXPECT_EQ (restored.status, "Session and bounded history restored.") << restored.detail;
                EXPECT_EQ (processor.settings.scaleChoice, 7);
            }
            else
            {
                // The refusal is already visible to the block check alone, and no restore was left
                // running.
                EXPECT_FALSE (isBoundedValueTreeBlock (block.data(), block.size()));
                EXPECT_FALSE (processor.controller.snapshot().busy);
                EXPECT_EQ (processor.settings.scaleChoice, 0);
            }
            // Refused or accepted, the save still carries the fixture's session.
            expectNextSaveHoldsTheSession();
            // A name that was kept comes back byte for byte.
            if (c.accepted && where == 0)
            {
                const auto saved = savedStateOf (processor);
                const auto* data = static_cast<const char*> (saved.getData());
                // Names sit in the block followed by a zero byte, so the bytes plus '\0' must
                // appear in the save.
                EXPECT_NE (std::string (data, saved.getSize()).find (c.bytes + '\0'), std::string::npos);
            }
        }
}

// An empty envelope and scale 5, with a two-byte name holding a lead byte before the terminator.
TEST_F (HostStateSessionTest, ABlockWithoutASessionCannotLeaveABrokenNameForTheNextSave)
{
    const auto [bytes, placeholder] = [&]
    {
        auto tree = hostTree (processor, {}, 5);
        tree.setProperty ("~~", 1, nullptr);
        return std::make_pair (bytesOf (tree), std::string ("~~"));
    }();
    setState (processor, replaced (bytes, placeholder, "k\xC0"));
    // Still 0 from the fixture's restore, so nothing of the refused block was applied.
    EXPECT_EQ (processor.settings.scaleChoice, 0);
    expectNextSaveHoldsTheSession();
}
