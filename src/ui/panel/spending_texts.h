#pragma once

// What the spending section shows, decided from the spending block and the shared clock.
// The figures are private: nothing here hands one out unless the caller says it is revealed.

#include "model/briefing.h"
#include "panel_style.h"

#include <QColor>
#include <QString>
#include <optional>

namespace pinnet {

// How long one reveal lasts on the shared clock.
inline constexpr double kRevealSeconds = 90.0;

// True while `now` (the shared clock's) is less than kRevealSeconds after `revealedAt`. A
// clock whose last tick lies before the click reads as revealed.
bool isRevealed(std::optional<Instant> revealedAt, Instant now);

// The section header's summary: "hidden", or the total followed by " MTD".
QString spendingSummary(const Spending &spending, bool revealed);

struct ComparisonLine
{
    QString arrow; // "arrow.up.right", "arrow.down.right", or empty for none
    QString text;  // the pace label, or "no comparison for last month"
    Tone tone;     // orange when spending runs ahead, else dimmed
};

ComparisonLine comparisonLine(const Spending &spending);

// The bucket's colour marker, or none when its colour text is not a six-digit hex colour.
std::optional<QColor> bucketMarkerColor(const Bucket &bucket);

// "as of " and the server's text exactly as sent.
QString staleNote(const Spending &spending);

} // namespace pinnet
