// The briefing decoder on any bytes a server may send: it never crashes, decodes the same
// bytes the same way every time, and what it accepts survives every query made of it.

#include "check.h"
#include "model/briefing.h"
#include "model/decoding.h"
#include "model/formatters.h"

#include <QByteArray>
#include <cmath>
#include <cstdint>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const pinnet::BriefingResult decoded = pinnet::decodeBriefing(body);
    // Points into `decoded`, which must stay alive and unchanged for all the queries below; the
    // second decode therefore goes into a variant of its own.
    const auto *briefing = std::get_if<pinnet::Briefing>(&decoded);
    if (!briefing) {
        // A rejection has to be repeatable too: the same bytes must not be accepted on a second
        // try.
        FUZZ_CHECK(!std::holds_alternative<pinnet::Briefing>(pinnet::decodeBriefing(body)));
        return 0;
    }
    const pinnet::BriefingResult again = pinnet::decodeBriefing(body);
    FUZZ_CHECK(std::holds_alternative<pinnet::Briefing>(again));
    FUZZ_CHECK(std::get<pinnet::Briefing>(again) == *briefing);

    for (const pinnet::BriefEvent &event : briefing->eventsToday) {
        FUZZ_CHECK(event.id().startsWith(event.title + QLatin1Char('|')));
        // Both times are optional. A missing one is fine, but one that is present must be finite
        // before the formatters below do arithmetic with it.
        for (const auto &at : {event.start, event.end})
            if (at) FUZZ_CHECK(std::isfinite(*at));
        // The texts are discarded: only a crash counts here. The fixed "now" keeps a failing input
        // reproducible, which the system clock would not.
        if (event.start) {
            (void)pinnet::Formatters::time(*event.start);
            (void)pinnet::Formatters::countdown(*event.start, 1.7e9);
            (void)pinnet::Formatters::relative(*event.start, 1.7e9);
        }
    }
    // Besides two ordinary clocks, 1e12 seconds either way is some 31,700 years from the epoch,
    // which strains the time arithmetic.
    for (const double now : {0.0, 1.7e9, -1e12, 1e12}) {
        const auto candidates = briefing->meetingCandidates(now, pinnet::kBackgroundThreshold);
        FUZZ_CHECK(candidates.size() <= briefing->eventsToday.size());
        (void)briefing->nextMeeting(now, pinnet::kBackgroundThreshold);
    }
    // Ordering the habits may move items but must not change how many there are.
    FUZZ_CHECK(briefing->habits.byRemaining().size() == briefing->habits.items.size());
    if (briefing->focus.productiveShare)
        (void)pinnet::Formatters::percent(*briefing->focus.productiveShare);
    if (briefing->spending) {
        (void)briefing->spending->paceLabel();
        (void)pinnet::Formatters::currency(briefing->spending->mtd);
        for (const pinnet::Bucket &bucket : briefing->spending->top) {
            (void)pinnet::cssHex(bucket.color);
            (void)pinnet::Formatters::currency(bucket.amount);
        }
    }
    return 0;
}
