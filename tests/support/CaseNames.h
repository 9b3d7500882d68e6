#pragma once

// Names for the cases of a parameterised test, from their display texts.

#include <cctype>
#include <string>

namespace quorelle::test
{

// The text's letters and digits, every other character an underscore.
inline std::string caseNameFrom (const char* text)
{
    std::string name;
    for (const auto* c = text; *c != 0; ++c)
        name += std::isalnum (static_cast<unsigned char> (*c)) ? *c : '_';
    return name;
}

} // namespace quorelle::test
