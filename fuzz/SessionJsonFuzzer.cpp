// Feeds arbitrary text to the session JSON reader. A refusal must carry one of
// the readers' messages; an accepted document must read back to itself through
// the writer.

#include "SessionReaderMessages.h"
#include "session/JsonLineWriter.h"
#include "session/SessionJsonReader.h"
#include "session/SessionJsonWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view text (reinterpret_cast<const char*> (data), size);
    try
    {
        const auto state = quorelle::sessionFromJsonText (text);
        // Whatever the reader accepts the writer writes, and it reads back alike.
        const auto written = quorelle::writeJsonLine (quorelle::sessionToJson (state));
        const auto again = quorelle::writeJsonLine (quorelle::sessionToJson (quorelle::sessionFromJsonText (written)));
        if (written != again)
        {
            std::fprintf (stderr, "an accepted document does not read back to itself\n");
            std::abort();
        }
    }
    catch (const std::runtime_error& error)
    {
        if (! quorelle::fuzz::isSessionReaderMessage (error.what()))
        {
            std::fprintf (stderr, "unlisted message: %s\n", error.what());
            std::abort();
        }
    }
    return 0;
}
