// The model's hot paths: decoding each polled briefing, and what the tray label asks at
// every clock tick (meeting candidates, countdown) and the panel draws (currency).

#include "model/decoding.h"
#include "model/formatters.h"
#include "support/briefing_json.h"

#include <benchmark/benchmark.h>

using namespace pinnet;

namespace {

// Instants here are seconds since the Unix epoch, so a time of day is added in seconds: noon is
// kMay1 + 12 * 3600 = 1714564800.
constexpr double kMay1 = 1714521600.0; // 2024-05-01T00:00:00Z

Briefing realisticBriefing()
{
    // std::get throws std::bad_variant_access if the sample no longer decodes, so a benchmark
    // built on it stops instead of timing an empty briefing.
    const BriefingResult result = decodeBriefing(test::bytes(test::fullBriefing(20)));
    return std::get<Briefing>(result);
}

void BM_DecodeBriefing(benchmark::State &state)
{
    const QByteArray body = test::bytes(test::fullBriefing(20));
    for (auto _ : state) {
        // The result lives inside the loop, so destroying the decoded briefing is timed along with
        // building it; the body is made once, outside.
        BriefingResult result = decodeBriefing(body);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * body.size());
}
BENCHMARK(BM_DecodeBriefing);

void BM_MeetingCandidates(benchmark::State &state)
{
    const Briefing briefing = realisticBriefing();
    const double now = kMay1 + 12 * 3600;
    for (auto _ : state) {
        QList<BriefEvent> candidates = briefing.meetingCandidates(now, kBackgroundThreshold);
        benchmark::DoNotOptimize(candidates);
    }
}
BENCHMARK(BM_MeetingCandidates);

void BM_NextMeeting(benchmark::State &state)
{
    const Briefing briefing = realisticBriefing();
    const double now = kMay1 + 12 * 3600;
    for (auto _ : state) {
        std::optional<BriefEvent> next = briefing.nextMeeting(now, kBackgroundThreshold);
        benchmark::DoNotOptimize(next);
    }
}
BENCHMARK(BM_NextMeeting);

void BM_EventId(benchmark::State &state)
{
    const Briefing briefing = realisticBriefing();
    for (auto _ : state) {
        for (const BriefEvent &e : briefing.eventsToday) {
            QString id = e.id();
            benchmark::DoNotOptimize(id);
        }
    }
    // Counts ids, not passes over the list, so the reported rate stays comparable if the sample's
    // number of events changes.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * briefing.eventsToday.size());
}
BENCHMARK(BM_EventId);

void BM_Countdown(benchmark::State &state)
{
    const double now = kMay1 + 9 * 3600 + 0.5;
    double seconds = 0;
    for (auto _ : state) {
        QString text = Formatters::countdown(now + seconds, now);
        benchmark::DoNotOptimize(text);
        // Walks the target from 0 to 90727 seconds ahead (91 steps of 997), then back to 0, so the
        // timing averages over many countdown lengths, from now to past a day.
        seconds = seconds > 90000 ? 0 : seconds + 997;
    }
}
BENCHMARK(BM_Countdown);

void BM_Currency(benchmark::State &state)
{
    double amount = 0;
    for (auto _ : state) {
        QString text = Formatters::currency(amount);
        benchmark::DoNotOptimize(text);
        // The last amount before the reset is 100035 (810 steps of 123.5), so small and six-digit
        // sums are both formatted.
        amount = amount > 100000 ? 0 : amount + 123.5;
    }
}
BENCHMARK(BM_Currency);

} // namespace
