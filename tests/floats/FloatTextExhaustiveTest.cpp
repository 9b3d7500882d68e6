// Every finite float, written as the session writer writes a single-precision
// field and read back the way the session reader reads one (simdjson's number
// parsing to the nearest double through readJsonNumber, then narrowed to float),
// comes back with the same bits: the proof that the shortest float text loses
// nothing, and that the few floats it would lose are caught by the writer.

#include "session/JsonChecks.h"
#include "session/JsonDocument.h"
#include "session/JsonLineWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace quorelle;

constexpr std::uint64_t floatPatterns = std::uint64_t { 1 } << 32;
constexpr std::uint64_t patternsPerDocument = std::uint64_t { 1 } << 18;
constexpr std::size_t longestFloatTextBytes = 24; // with its comma

float floatOf (std::uint32_t bits)
{
    float value = 0.0f;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

std::uint32_t bitsOf (float value)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

// What the reader does with a real in a float field.
float readBack (const simdjson::dom::element& element)
{
    constexpr auto any = std::numeric_limits<double>::max();
    return static_cast<float> (readJsonNumber (element, -any, any));
}

struct Sweep
{
    std::atomic<std::uint64_t> next { 0 };
    std::atomic<std::uint64_t> checked { 0 };
    std::mutex failuresMutex;
    std::vector<std::uint32_t> failures; // the first few patterns that did not come back

    void fail (std::uint32_t bits)
    {
        const std::lock_guard lock (failuresMutex);
        if (failures.size() < 16)
            failures.push_back (bits);
    }

    // One JSON array per 2^18 patterns: the writer's text of every finite one.
    void run()
    {
        JsonDocument document;
        // Reserved once with the parser's padding behind it, so that every
        // document is parsed in place.
        std::string text;
        text.reserve (patternsPerDocument * longestFloatTextBytes + simdjson::SIMDJSON_PADDING);
        std::vector<std::uint32_t> written;
        written.reserve (patternsPerDocument);
        for (;;)
        {
            const auto first = next.fetch_add (patternsPerDocument);
            if (first >= floatPatterns)
                return;
            text.assign (1, '[');
            written.clear();
            for (auto pattern = first; pattern < first + patternsPerDocument; ++pattern)
            {
                const auto bits = static_cast<std::uint32_t> (pattern);
                const auto value = floatOf (bits);
                if (! std::isfinite (value))
                    continue;
                if (! written.empty())
                    text.push_back (',');
                appendJsonFloat (text, value);
                written.push_back (bits);
            }
            text.push_back (']');
            if (written.empty())
                continue; // only infinities and NaNs here

            const auto root = document.parse (text, text.capacity() - text.size() >= simdjson::SIMDJSON_PADDING);
            if (! root || root->type() != simdjson::dom::element_type::ARRAY)
            {
                fail (written.front());
                continue;
            }
            std::size_t index = 0;
            const auto array = root->get_array().value_unsafe();
            for (const auto element : array)
            {
                if (index < written.size() && bitsOf (readBack (element)) != written[index])
                    fail (written[index]);
                ++index;
            }
            if (index != written.size())
                fail (written.front());
            checked.fetch_add (index);
        }
    }
};

TEST (FloatText, EveryFiniteFloatReadsBackToItsOwnBits)
{
    Sweep sweep;
    const auto threads = std::max (2u, std::thread::hardware_concurrency());
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i)
        helpers.emplace_back ([&sweep] { sweep.run(); });
    sweep.run();
    for (auto& helper : helpers)
        helper.join();

    // All patterns but the two infinities and the NaNs (exponent all ones).
    constexpr std::uint64_t finiteFloats = floatPatterns - 2 * (std::uint64_t { 1 } << 23);
    EXPECT_EQ (sweep.checked.load(), finiteFloats);
    EXPECT_TRUE (sweep.failures.empty()) << sweep.failures.size() << " or more, first " << std::hex
                                         << (sweep.failures.empty() ? 0u : sweep.failures.front());
}

// The case the sweep above found: 7.038531e-26 is the shortest text of its
// float, but the double nearest to it is the exact midpoint to the next float
// up, and narrowing that tie rounds to the even neighbour. The writer gives it
// the exact text of its double.
TEST (FloatText, TheShortestTextThatMissesGetsTheExactDouble)
{
    for (const auto bits : { 0x15ae43fdu, 0x95ae43fdu })
    {
        const auto value = floatOf (bits);
        const std::string shortest = bits >> 31 ? "-7.038531e-26" : "7.038531e-26";
        JsonDocument document;
        const auto missed = document.parse ("[" + shortest + "]", false);
        ASSERT_TRUE (missed.has_value());
        EXPECT_NE (bitsOf (readBack (missed->get_array().at (0).value())), bits);

        std::string text;
        appendJsonFloat (text, value);
        EXPECT_EQ (text, bits >> 31 ? "-7.038530691851209e-26" : "7.038530691851209e-26");
    }
}

TEST (FloatText, ShortestFormsOfCommonValues)
{
    const std::pair<float, const char*> cases[] = {
        { 0.3f, "0.3" },       { 0.85f, "0.85" },
        { 0.0f, "0.0" },       { -0.0f, "-0.0" },
        { 1.0f, "1.0" },       { 120.0f, "120.0" },
        { 1e20f, "1.0e+20" },  { 1.5e-7f, "1.5e-07" },
        { 1e-45f, "1.0e-45" }, { 3.4028235e38f, "3.4028235e+38" },
        { 0.1f, "0.1" },       { 16777216.0f, "16777216.0" },
    };
    for (const auto& [value, expected] : cases)
    {
        std::string text;
        appendJsonFloat (text, value);
        EXPECT_EQ (text, expected);
    }
}

} // namespace
