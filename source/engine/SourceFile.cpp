/*
 * Reads a source file whole or hashes it as SHA-256, and refuses with the shared "Cannot open
 * source." message whenever the bytes read disagree with the file's length. Both readers wrap the
 * file stream in CompleteReadStream so that short reads are retried. Both check stream status and
 * byte counts only after reading, so a file that fails, grows or shrinks mid-read is rejected
 * rather than returned or hashed in part. The three contentHash overloads share hexOf, so a buffer
 * and a streamed file with the same bytes give the same text.
 */
#include "engine/SourceFile.h"

#include "engine/Checks.h"

#include <juce_cryptography/juce_cryptography.h>

namespace quorelle
{
namespace
{
constexpr int readChunkBytes = 1 << 16;

// Delivers exactly what was asked for unless the file really ends: a plain
// read() may return fewer bytes, and JUCE's SHA-256 would take that for the end
// of the stream and quietly hash a prefix.
class CompleteReadStream final : public juce::InputStream
{
public:
    explicit CompleteReadStream (juce::InputStream& sourceToUse) : source (sourceToUse) {}

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return source.isExhausted(); }
    // Counts only the bytes this wrapper has handed out, so it starts at 0 wherever the wrapped
    // stream stood.
    juce::int64 getPosition() override { return delivered; }
    // Seeking is refused except to where the reader already is, since it only reads forward.
    bool setPosition (juce::int64 newPosition) override { return newPosition == delivered; }

    int read (void* destination, int bytesToRead) override
    {
        auto* out = static_cast<char*> (destination);
        int total = 0;
        // Repeats until the request is met or the source returns 0 or less. Asking for 100 bytes
        // from a source that gives 60 then 40 returns 100; 60 then 0 returns 60.
        while (total < bytesToRead)
        {
            const auto got = source.read (out + total, bytesToRead - total);
            if (got <= 0)
                break;
            total += got;
        }
        delivered += total;
        return total;
    }

    juce::int64 bytesDelivered() const noexcept { return delivered; }

private:
    juce::InputStream& source;
    juce::int64 delivered = 0;
};

juce::String hexOf (const juce::SHA256& digest)
{
    return digest.toHexString();
}
} // namespace

juce::MemoryBlock readSourceFile (const juce::File& file)
{
    juce::FileInputStream stream (file);
    require (stream.openedOk(), cannotOpenSourceMessage);

    const auto expected = stream.getTotalLength();
    // The 256 MiB ceiling also keeps the int cast below in range, because 268435456 is below 2^31.
    require (expected >= 0 && expected <= maxSourceBytes, cannotOpenSourceMessage);

    // Left unzeroed because the read must fill every byte or the call throws.
    juce::MemoryBlock bytes (static_cast<std::size_t> (expected), false);
    CompleteReadStream reader (stream);
    const auto got = reader.read (bytes.getData(), static_cast<int> (expected));

    // One more byte would mean the file grew while it was read.
    char extra = 0;
    // Status is checked both before and after the one-byte probe, so a failure in either read is
    // refused, and the count must match exactly.
    require (stream.getStatus().wasOk() && got == expected && reader.read (&extra, 1) == 0 &&
                 stream.getStatus().wasOk(),
             cannotOpenSourceMessage);
    return bytes;
}

juce::String contentHash (const void* data, std::size_t size)
{
    return hexOf (juce::SHA256 (data, size));
}

juce::String contentHash (const juce::MemoryBlock& bytes)
{
    return contentHash (bytes.getData(), bytes.getSize());
}

juce::String contentHash (const juce::File& file)
{
    juce::FileInputStream stream (file);
    require (stream.openedOk(), cannotOpenSourceMessage);

    // Taken before hashing and compared afterwards with both the delivered count and a fresh
    // length, so a file that changed size during the hash is refused.
    const auto expected = stream.getTotalLength();
    juce::BufferedInputStream buffered (stream, readChunkBytes);
    CompleteReadStream reader (buffered);
    const juce::SHA256 digest (reader);

    require (stream.getStatus().wasOk() && reader.bytesDelivered() == expected && stream.getTotalLength() == expected,
             cannotOpenSourceMessage);
    return hexOf (digest);
}

} // namespace quorelle
