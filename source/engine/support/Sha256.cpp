#include "engine/support/Sha256.h"

#include "engine/support/SourceFile.h"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace quorelle
{

Sha256::Sha256() : context (EVP_MD_CTX_new())
{
    if (context == nullptr || EVP_DigestInit_ex (context, EVP_sha256(), nullptr) != 1)
    {
        EVP_MD_CTX_free (context);
        throw std::runtime_error (cannotOpenSourceMessage);
    }
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free (context);
}

void Sha256::add (const void* data, std::size_t size)
{
    if (size > 0 && EVP_DigestUpdate (context, data, size) != 1)
        throw std::runtime_error (cannotOpenSourceMessage);
}

juce::String Sha256::hexDigest()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex (context, digest, &length) != 1)
        throw std::runtime_error (cannotOpenSourceMessage);
    return juce::String::toHexString (digest, static_cast<int> (length), 0);
}

PipelinedSha256::PipelinedSha256 (PipelinedSha256Seams chosenSeams, std::size_t chunksWaiting)
    : seams (std::move (chosenSeams)), queue (std::max<std::size_t> (chunksWaiting, 1)), helper (seams.startHelper)
{
    // Without a helper (no thread or no memory for one) each chunk is hashed inline.
    hashingInline = helper.start (1, [this] { hashChunks(); }) == 0;
}

PipelinedSha256::~PipelinedSha256()
{
    stopHelper();
}

void PipelinedSha256::add (const void* data, std::size_t size)
{
    if (hashingInline)
    {
        sha.add (data, size);
        return;
    }
    std::unique_lock lock (mutex);
    // A full queue waits until it is half empty, not for each chunk.
    if (waiting == queue.size())
        changed.wait (lock, [this] { return waiting <= queue.size() / 2 || failure != nullptr; });
    if (failure != nullptr)
        std::rethrow_exception (failure);
    queue[(first + waiting) % queue.size()] = { data, size };
    if (++waiting == 1)
        changed.notify_all(); // the helper may be asleep
}

juce::String PipelinedSha256::hexDigest()
{
    if (! hashingInline)
    {
        {
            std::unique_lock lock (mutex);
            changed.wait (lock, [this] { return waiting == 0 || failure != nullptr; });
            if (failure != nullptr)
                std::rethrow_exception (failure);
        }
        stopHelper();
    }
    return sha.hexDigest();
}

void PipelinedSha256::stopHelper()
{
    if (hashingInline)
        return;
    if (seams.beforeStoppingHelper)
        seams.beforeStoppingHelper();
    {
        const std::lock_guard lock (mutex);
        stopping = true;
    }
    changed.notify_all();
    // hashChunks keeps its own failures for `add` and `hexDigest`; nothing
    // else of it throws, and a stop has no failure to report.
    try
    {
        helper.join();
    }
    catch (...)
    {
    }
    hashingInline = true;
}

void PipelinedSha256::hashChunks()
{
    std::unique_lock lock (mutex);
    for (;;)
    {
        changed.wait (lock, [this] { return waiting > 0 || stopping; });
        if (stopping)
            return;
        const auto chunk = queue[first];
        lock.unlock();
        std::exception_ptr failed;
        try
        {
            if (seams.beforeHashingChunk)
                seams.beforeHashingChunk (chunk.data, chunk.size);
            sha.add (chunk.data, chunk.size);
        }
        catch (...)
        {
            failed = std::current_exception();
        }
        lock.lock();
        first = (first + 1) % queue.size();
        --waiting;
        failure = failed;
        // The caller waits for half the queue or for the end.
        if (waiting <= queue.size() / 2 || failed != nullptr)
            changed.notify_all();
        if (failed != nullptr)
            return;
    }
}

} // namespace quorelle
