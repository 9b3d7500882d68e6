/*
 * Tests the one-line JSON writer: how reals, integers and literals are spelled, that random
 * doubles read back bit for bit through JsonDocument, that non-finite numbers throw the shared
 * message, that object keys keep the order they were set in, and that escaped text is plain ASCII
 * and parses back to the same string.
 */
#include "session/JsonLineWriter.h"
#include "session/JsonDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>

namespace
{
using quorelle::writeJsonLine;

// Calls appendJsonReal directly, so a single double's spelling is checked without array brackets
// around it.
std::string realText (double value)
{
    std::string text;
    quorelle::appendJsonReal (text, value);
    return text;
}

TEST (JsonLineWriter, RealsAlwaysCarryAPointOrAnExponent)
{
    // Integral values keep ".0", exponents have at least two digits, and the float 0.85 widened to
    // double prints the double's own digits.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "0.0" },     { -0.0, "-0.0" },    { 120.0, "120.0" },
        { 0.5, "0.5" },     { 1e20, "1.0e+20" }, { 1.5e-7, "1.5e-07" },
        { 12.25, "12.25" }, { -3.0, "-3.0" },    { static_cast<double> (0.85f), "0.8500000238418579" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (realText (value), text);
}

// Shortest round-trip text: every double reads back to the same bits through
// the reader's parser, which also sees it as a real rather than an integer.
TEST (JsonLineWriter, RandomDoublesReadBackBitExact)
{
    std::mt19937_64 random (11);
    for (int i = 0; i < 20000; ++i)
    {
        double value;
        do
        {
            // Random 64-bit patterns reach subnormals, both zeros and the extremes; non-finite
            // patterns are drawn again, since the writer refuses them.
            const auto bits = random();
            std::memcpy (&value, &bits, sizeof (value));
        } while (! std::isfinite (value));

        const auto text = writeJsonLine (juce::var (juce::Array<juce::var> { value }));
        quorelle::JsonDocument document;
        const auto root = document.parse (text, false);
        ASSERT_TRUE (root.has_value()) << text;
        const auto element = root->get_array().at (0).value();
        // Requiring DOUBLE checks that integral values such as 2.0 are not read back as integers.
        ASSERT_EQ (element.type(), simdjson::dom::element_type::DOUBLE) << text;
        const double back = element.get_double().value();
        EXPECT_EQ (std::memcmp (&back, &value, sizeof (value)), 0) << text;
    }
}

TEST (JsonLineWriter, RefusesNonFiniteNumbers)
{
    for (const auto value : { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN() })
    {
        try
        {
            writeJsonLine (juce::var (juce::Array<juce::var> { 1.0, value }));
            ADD_FAILURE() << "written";
        }
        catch (const std::runtime_error& error)
        {
            // The message must be the shared constant, not only some runtime_error.
            EXPECT_STREQ (error.what(), quorelle::nonFiniteSessionValueMessage);
        }
    }
}

TEST (JsonLineWriter, WritesIntegersKeyOrderAndLiterals)
{
    auto* object = new juce::DynamicObject();
    const juce::var tree (object);
    object->setProperty ("b", 3);
    // -9007199254740993 is one below -(2^53), which no double holds exactly, so it must be written
    // from the 64-bit integer.
    object->setProperty ("a", juce::var (static_cast<juce::int64> (-9007199254740993)));
    object->setProperty ("t", true);
    object->setProperty ("f", false);
    object->setProperty ("n", juce::var());
    object->setProperty ("list", juce::Array<juce::var> { 1, 2.0, "x" });
    // Keys come out in the order set, b before a, and the integer 3 stays bare while 2.0 keeps its
    // point.
    EXPECT_EQ (writeJsonLine (tree), R"({"b":3,"a":-9007199254740993,"t":true,"f":false,"n":null,"list":[1,2.0,"x"]})");
}

// Control characters, quotes, backslashes and characters beyond ASCII are
// escaped so that the text is plain ASCII; the bell, which JUCE writes as the
// invalid escape \a, is written as \u0007. The parser gives back the same text.
TEST (JsonLineWriter, EscapedTextReadsBackUnchanged)
{
    const juce::String text (
        juce::CharPointer_UTF8 ("q\"b\\s/\a\b\f\n\r\t\x01\x7f \xc3\xa9 \xe2\x98\xba \xf0\x9f\x8e\xb5"));
    const auto line = writeJsonLine (juce::var (juce::Array<juce::var> { text }));
    EXPECT_EQ (line, R"(["q\"b\\s/\u0007\b\f\n\r\t\u0001\u007f \u00e9 \u263a \ud83c\udfb5"])");

    quorelle::JsonDocument document;
    const auto root = document.parse (line, false);
    ASSERT_TRUE (root.has_value());
    const auto back = root->get_array().at (0).get_string().value();
    EXPECT_EQ (juce::String::fromUTF8 (back.data(), static_cast<int> (back.size())), text);
}
} // namespace
