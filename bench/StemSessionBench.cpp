// The stems of a song in one session: twelve stems of a five-minute 48 kHz
// stereo song imported, generated, saved (the envelope the host stores) and
// reopened in a new controller, with the envelope's size; sixteen stems of
// six minutes, which cannot fit the 8 MiB envelope, timed to their refusal;
// and what sessions of those six-minute stems take. One run each (Iterations
// 1); ask for repetitions for a median.

#include "engine/analysis/TrackDnaAnalysis.h"
#include "engine/import/SourceImport.h"
#include "session/GzipCodec.h"
#include "session/JsonLineWriter.h"
#include "session/SessionCompression.h"
#include "session/SessionController.h"
#include "session/SessionEnvelope.h"
#include "session/SessionJsonWriter.h"

#include "SongStems.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace
{
using namespace quorelle;
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

SessionSnapshot settled (SessionController& controller, std::uint64_t after)
{
    for (;;)
    {
        auto taken = controller.snapshot();
        if (! taken.busy && taken.revision > after)
            return taken;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

template <typename Command>
SessionSnapshot timed (SessionController& controller, Command command, double& seconds)
{
    const auto before = controller.currentRevision();
    const auto start = Clock::now();
    command (controller);
    auto taken = settled (controller, before + 1);
    seconds = secondsSince (start);
    return taken;
}

void twelveStemsImportGenerateSaveReopen (benchmark::State& run)
{
    const auto files = bench::songStems (12, 300);
    for (auto _ : run)
    {
        PlaybackExchange exchange;
        SessionController controller (exchange);
        double importS = 0.0, generateS = 0.0, reopenS = 0.0;
        auto taken = timed (
            controller, [&] (SessionController& c) { c.importFiles (files, 124.0, false); }, importS);
        if (taken.state->sources.size() != 12)
        {
            run.SkipWithError (("import failed: " + taken.detail).toRawUTF8());
            return;
        }
        Intent intent;
        intent.voices = 3;
        taken = timed (
            controller, [&] (SessionController& c) { c.generate (intent, Operation::Generate, -1); }, generateS);
        if (! taken.state->hasResult)
        {
            run.SkipWithError (("generate failed: " + taken.detail).toRawUTF8());
            return;
        }
        const auto envelope = controller.serializedState();

        PlaybackExchange reopenedExchange;
        SessionController reopened (reopenedExchange);
        const auto back = timed (
            reopened, [&] (SessionController& c) { c.restore (envelope, {}); }, reopenS);
        if (back.state->sources.size() != 12 || ! back.state->hasResult ||
            back.state->composition.id != taken.state->composition.id)
        {
            run.SkipWithError (("reopen failed: " + back.detail).toRawUTF8());
            return;
        }
        run.counters["import_s"] = importS;
        run.counters["generate_s"] = generateS;
        run.counters["reopen_s"] = reopenS;
        run.counters["envelope_MiB"] = static_cast<double> (envelope.getSize()) / 1048576.0;
        run.counters["undo_saved"] = static_cast<double> (back.canUndo);
        // The same session's payload as the earlier writer made it (every float
        // as the text of its double, libdeflate at level 5): its base64 text
        // alone, a floor under the envelope it would have needed.
        const auto earlierJson = writeJsonLine (sessionToJson (*taken.state));
        juce::MemoryBlock earlier;
        gzipCompress (earlierJson.data(), earlierJson.size(), sessionCompressionLevel, earlier);
        run.counters["earlier_payload_text_MiB"] = static_cast<double> ((8 * earlier.getSize() + 5) / 6) / 1048576.0;
    }
}
BENCHMARK (twelveStemsImportGenerateSaveReopen)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();

void sixteenLongStemsRefused (benchmark::State& run)
{
    const auto files = bench::songStems (16, 360);
    for (auto _ : run)
    {
        PlaybackExchange exchange;
        SessionController controller (exchange);
        double refusedS = 0.0;
        const auto taken = timed (
            controller, [&] (SessionController& c) { c.importFiles (files, 124.0, false); }, refusedS);
        if (taken.detail != envelopeTooLargeToWriteMessage)
        {
            run.SkipWithError (("not refused: " + taken.detail).toRawUTF8());
            return;
        }
        run.counters["refused_s"] = refusedS;
    }
}
BENCHMARK (sixteenLongStemsRefused)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();

// The session JSON and its compressed payload with one six-minute stem and with
// all sixteen, and the most of them (in order) whose envelope the 8 MiB allow.
void longStemSessionSizes (benchmark::State& run)
{
    const auto files = bench::songStems (16, 360);
    for (auto _ : run)
    {
        std::vector<Source> sources;
        for (const auto& path : files)
            sources.push_back (importSource (juce::File (path), 124.0, {}));
        const auto sessionOf = [&] (std::size_t count)
        {
            SessionState state;
            state.sources.assign (sources.begin(), sources.begin() + static_cast<std::ptrdiff_t> (count));
            state.analysis = analyseTrackDna (state.sources, 0.0, -1);
            return state;
        };
        constexpr double mib = 1048576.0;
        for (const std::size_t count : { std::size_t { 1 }, sources.size() })
        {
            const auto compressed = compressSessionCounted (sessionOf (count));
            const auto suffix = "_" + std::to_string (count);
            run.counters["json_MiB" + suffix] = static_cast<double> (compressed.jsonBytes) / mib;
            run.counters["compressed_MiB" + suffix] = static_cast<double> (compressed.bytes.getSize()) / mib;
        }
        std::size_t fitting = 0;
        double envelopeMiB = 0.0;
        for (auto count = std::size_t { 1 }; count <= sources.size(); ++count)
        {
            try
            {
                envelopeMiB = static_cast<double> (writeSessionEnvelope (sessionOf (count), {}, {}).getSize()) / mib;
                fitting = count;
            }
            catch (const std::runtime_error&)
            {
                break;
            }
        }
        run.counters["stems_fitting"] = static_cast<double> (fitting);
        run.counters["their_envelope_MiB"] = envelopeMiB;
    }
}
BENCHMARK (longStemSessionSizes)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();

} // namespace
