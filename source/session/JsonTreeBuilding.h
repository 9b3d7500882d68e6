#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace quorelle
{

// Small helpers for building the stored JSON trees; each list is written in the
// order the record holds it.

inline juce::var jsonInteger (std::int64_t value)
{
    return juce::var (static_cast<juce::int64> (value));
}

inline juce::var jsonReal (double value)
{
    return juce::var (value);
}

// How a single-precision field stands in a tree: widened to double (the report's
// text, and what tests read back from the tree), or as a JsonFloat, which
// writeJsonLine writes in the shortest form that reads back to the same float.
enum class FloatText
{
    widened,
    shortest
};

class JsonFloat : public juce::ReferenceCountedObject
{
public:
    explicit JsonFloat (float v) : value (v) {}
    const float value;
};

inline juce::var jsonFloat (float value, FloatText form)
{
    return form == FloatText::shortest ? juce::var (new JsonFloat (value)) : juce::var (static_cast<double> (value));
}

template <typename Container, typename Convert>
juce::var jsonArrayOf (const Container& values, Convert convert)
{
    juce::Array<juce::var> array;
    array.ensureStorageAllocated (static_cast<int> (values.size()));
    for (const auto& value : values)
        array.add (convert (value));
    return juce::var (std::move (array));
}

template <typename Container>
juce::var jsonIntegers (const Container& values)
{
    return jsonArrayOf (values, [] (auto value) { return jsonInteger (static_cast<std::int64_t> (value)); });
}

template <typename Container>
juce::var jsonReals (const Container& values)
{
    return jsonArrayOf (values, [] (auto value) { return jsonReal (static_cast<double> (value)); });
}

template <typename Container>
juce::var jsonBools (const Container& values)
{
    return jsonArrayOf (values, [] (bool value) { return juce::var (value); });
}

} // namespace quorelle
