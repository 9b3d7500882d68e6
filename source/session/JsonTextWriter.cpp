/*
 * Lays a juce::var tree out over several lines by recursing through LayoutWriter. Each array
 * element and each object property goes on its own line, indented one step deeper than its
 * container. Every scalar and every key is written by writeJsonLine, so numbers and escaping match
 * the one-line form.
 */
#include "session/JsonTextWriter.h"

#include "session/JsonLineWriter.h"

namespace quorelle
{
namespace
{
// Spaces added per nesting level.
constexpr std::size_t indentStep = 2;

struct LayoutWriter
{
    std::string& text;
    const char* newLine;

    void indent (std::size_t level) { text.append (level, ' '); }

    void value (const juce::var& v, std::size_t level)
    {
        if (const auto* array = v.getArray())
            writeArray (*array, level);
        else if (auto* object = v.getDynamicObject())
            writeObject (*object, level);
        else
            text.append (writeJsonLine (v));
    }

    void writeArray (const juce::Array<juce::var>& array, std::size_t level)
    {
        text.push_back ('[');
        // An empty array stays "[]" on one line. An object always opens a line, so an empty object
        // at level 2 becomes "{", newLine, two spaces and "}".
        if (! array.isEmpty())
        {
            text.append (newLine);
            for (int i = 0; i < array.size(); ++i)
            {
                indent (level + indentStep);
                value (array.getReference (i), level + indentStep);
                // Only elements before the last one are followed by a comma.
                if (i < array.size() - 1)
                    text.push_back (',');
                text.append (newLine);
            }
            indent (level);
        }
        text.push_back (']');
    }

    void writeObject (juce::DynamicObject& object, std::size_t level)
    {
        text.push_back ('{');
        text.append (newLine);
        const auto& properties = object.getProperties();
        for (int i = 0; i < properties.size(); ++i)
        {
            indent (level + indentStep);
            // Passing the key as a string var gives it the same quoting and escaping as a string
            // value.
            text.append (writeJsonLine (juce::var (properties.getName (i).toString())));
            text.append (": ");
            value (properties.getValueAt (i), level + indentStep);
            if (i < properties.size() - 1)
                text.push_back (',');
            text.append (newLine);
        }
        indent (level);
        text.push_back ('}');
    }
};
} // namespace

std::string writeJsonText (const juce::var& value, const char* newLine)
{
    std::string text;
    // The root starts at level 0. No newLine follows the closing bracket.
    LayoutWriter { text, newLine }.value (value, 0);
    return text;
}

} // namespace quorelle
