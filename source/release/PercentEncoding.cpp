/*
 * Percent-encodes text byte by byte over its UTF-8 form, keeping only the unreserved ASCII
 * characters as they are.
 */
#include "release/PercentEncoding.h"

#include <string>

namespace miravolteks::release
{
namespace
{
bool isUnreserved (unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}
} // namespace

juce::String percentEncode (const juce::String& text)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    std::string encoded;
    // Stops at the terminating zero; a multi-byte character becomes one escape per byte.
    for (const char* c = text.toRawUTF8(); *c != 0; ++c)
    {
        const auto byte = static_cast<unsigned char> (*c);
        if (isUnreserved (byte))
        {
            encoded += static_cast<char> (byte);
        }
        else
        {
            encoded += '%';
            // High nibble, then low: a space, 0x20, becomes "%20" and a line feed, 0x0A, becomes
            // "%0A".
            encoded += hexDigits[byte >> 4];
            encoded += hexDigits[byte & 0x0f];
        }
    }
    return juce::String (encoded);
}

} // namespace miravolteks::release
