/*
 * Builds a composition's identity. It writes one locale-free text from the source hash, seed,
 * family, mode, tempo, plan settings, tempo map and the notes and controls of the roles in use,
 * then hashes that text. Integers go through std::to_chars and the tempo through fixed notation,
 * so the same composition always gives the same text. Record leads and separators keep fields from
 * running together.
 */
#include "engine/compose/CompositionId.h"

#include "engine/support/SourceFile.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <system_error>

namespace quorelle
{
namespace
{
constexpr int idHexDigits = 24;
constexpr int bpmDecimals = 8;

template <typename Integer>
void appendInteger (std::string& text, Integer value)
{
    // 24 characters hold any 64-bit integer: the longest is the 20 digits of the unsigned maximum,
    // or 19 digits plus a sign.
    char digits[24];
    const auto result = std::to_chars (std::begin (digits), std::end (digits), value);
    text.append (digits, result.ptr);
}

// A lead character, then the values with a separator between them.
void appendRecord (std::string& text, char lead, char separator, std::initializer_list<std::int64_t> values)
{
    text += lead;
    // The separator goes only between values, so a lead of ':' and the values {3, 1} append
    // ":3:1".
    for (auto value = values.begin(); value != values.end(); ++value)
    {
        if (value != values.begin())
            text += separator;
        appendInteger (text, *value);
    }
}

void appendFixed (std::string& text, double value, int decimals)
{
    // Room for the largest double in fixed notation (309 digits) and the decimals.
    char digits[400];
    const auto result =
        std::to_chars (std::begin (digits), std::end (digits), value, std::chars_format::fixed, decimals);
    text.append (digits, result.ptr);
}

// Two lower-case hex digits per byte with a single space between bytes, so the bytes 0x3a and 0x07
// append "3a 07".
void appendHexBytes (std::string& text, const juce::uint8* bytes, int count)
{
    static const char* const hexDigits = "0123456789abcdef";
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            text += ' ';
        text += hexDigits[bytes[i] >> 4];
        text += hexDigits[bytes[i] & 0x0f];
    }
}
} // namespace

std::string canonicalCompositionText (const Composition& composition, const SessionState& session)
{
    const auto& analysis = session.analysis;
    const auto& plan = composition.plan;
    std::string text = composition.sourceHash.toStdString();
    text += ':';
    appendInteger (text, composition.seed); // unsigned: may pass the signed range
    appendRecord (text, ':', ':', { composition.family, composition.mode });
    text += ':';
    // Eight fixed decimals make 120 BPM appear as "120.00000000", so tiny tempo differences still
    // change the identity.
    appendFixed (text, analysis.bpm, bpmDecimals);
    appendRecord (text, ':', ':', { plan.scale, plan.ensembleLogic, plan.rhythmFeel });

    // Each tempo event becomes 'm', its tick, ':' and its raw bytes, in the tempo map's own order.
    for (const auto& event : analysis.tempoMap)
    {
        text += 'm';
        appendInteger (text, event.tick);
        text += ':';
        appendHexBytes (text, event.message.getRawData(), event.message.getRawDataSize());
    }

    // Only roles below the voice count, held to 0..roleCount, are written, so notes left in unused
    // roles never change the identity.
    const int roles = std::clamp (composition.voiceCount, 0, roleCount);
    for (int r = 0; r < roles; ++r)
    {
        const auto& role = composition.roles[static_cast<std::size_t> (r)];
        for (const auto& note : role.notes)
            appendRecord (text, ';', ',', { note.start, note.end, note.pitch, note.velocity, note.channel });
        for (const auto& control : role.controls)
            appendRecord (text, 'c', ',', { control.tick, control.controller, control.value, control.channel });
    }
    return text;
}

void assignCompositionId (Composition& composition, const SessionState& session)
{
    const auto text = canonicalCompositionText (composition, session);
    // The identity is the first 24 characters of the content hash of the canonical text.
    composition.id = contentHash (text.data(), text.size()).substring (0, idHexDigits);
}

} // namespace quorelle
