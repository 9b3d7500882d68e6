#pragma once

// Edits a session JSON tree (juce::var) in place for reader tests and fuzz seeds:
// a path names object keys and array indices separated by dots, "sources.0.notes".

#include "session/JsonLineWriter.h"

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>

#include <stdexcept>

namespace quorelle::test
{

inline juce::var* jsonAt (juce::var& root, const juce::String& path)
{
    auto* value = &root;
    for (const auto& token : juce::StringArray::fromTokens (path, ".", {}))
    {
        if (token.containsOnly ("0123456789"))
        {
            auto* array = value->getArray();
            if (array == nullptr || token.getIntValue() >= array->size())
                throw std::logic_error ("no element " + path.toStdString());
            value = &array->getReference (token.getIntValue());
        }
        else
        {
            auto* object = value->getDynamicObject();
            value = object != nullptr ? object->getProperties().getVarPointer (token) : nullptr;
            if (value == nullptr)
                throw std::logic_error ("no key " + path.toStdString());
        }
    }
    return value;
}

// Sets the value at `path`; the last key may be new.
inline void jsonSet (juce::var& root, const juce::String& path, const juce::var& value)
{
    const auto parent = path.upToLastOccurrenceOf (".", false, false);
    const auto key = path.fromLastOccurrenceOf (".", false, false);
    auto* container = parent == path ? &root : jsonAt (root, parent);
    if (auto* object = container->getDynamicObject(); object != nullptr && ! key.containsOnly ("0123456789"))
        object->setProperty (key, value);
    else
        *jsonAt (root, path) = value;
}

inline void jsonRemove (juce::var& root, const juce::String& path)
{
    const auto parent = path.upToLastOccurrenceOf (".", false, false);
    const auto key = path.fromLastOccurrenceOf (".", false, false);
    auto* container = parent == path ? &root : jsonAt (root, parent);
    if (auto* object = container->getDynamicObject())
        object->removeProperty (key);
    else
        container->getArray()->remove (key.getIntValue());
}

inline juce::var jsonArray (std::initializer_list<juce::var> values)
{
    return juce::var (juce::Array<juce::var> (values));
}

// An array of `count` copies of `value`.
inline juce::var jsonRepeated (const juce::var& value, int count)
{
    juce::Array<juce::var> array;
    for (int i = 0; i < count; ++i)
        array.add (value.clone());
    return juce::var (std::move (array));
}

// A "gzip-session-v2" envelope around any compressed bytes, with their correct
// checksum, for envelopes the writer would never produce.
inline juce::var checksummedEnvelope (const juce::MemoryBlock& payload, const juce::var& undo = jsonArray ({}),
                                      const juce::var& redo = jsonArray ({}))
{
    auto* envelope = new juce::DynamicObject();
    envelope->setProperty ("encoding", "gzip-session-v2");
    envelope->setProperty ("payload", payload.toBase64Encoding());
    envelope->setProperty ("sha256", juce::SHA256 (payload.getData(), payload.getSize()).toHexString());
    envelope->setProperty ("undo", undo);
    envelope->setProperty ("redo", redo);
    return juce::var (envelope);
}

inline juce::MemoryBlock envelopeBytes (const juce::var& envelope)
{
    const auto text = writeJsonLine (envelope);
    return juce::MemoryBlock (text.data(), text.size());
}

} // namespace quorelle::test
