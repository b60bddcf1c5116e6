#pragma once

// Every number, clock time and duration the tray label and the panel show goes through
// here, so the same value always reads the same way.

#include "briefing.h"

#include <QLocale>
#include <QString>
#include <optional>

namespace pinnet {

namespace Formatters {

QString percent(double value);                  // 0.42 -> "42%", halves away from zero
QString currency(double amount);                // user's locale, whole units, half to even,
                                                // "-$1,234" below zero
QString time(Instant instant);                  // "9:05 am", local time zone
QString countdown(Instant target, Instant now); // "now", "12m", "1h5m", "2h", "1d"
QString relative(Instant instant, Instant now); // "just now", "3m ago", "2h ago", "3d ago"

// currency() in a given locale; currency(amount) uses the process's locale as at its
// first call.
QString currency(double amount, const QLocale &locale);

// Values no real briefing produces never fail or overflow: integers shown by percent,
// countdown, relative and the "$" fallback of currency are clamped to the 64-bit range,
// with NaN counting as 0; time() clamps the instant to the years 1 to 9999 (NaN: 1970).

} // namespace Formatters

// An opaque sRGB colour as the server writes it; the UI turns it into its own colour type.
struct RgbColor
{
    int red = 0;
    int green = 0;
    int blue = 0;

    bool operator==(const RgbColor &) const = default;
};

// "#1A2B3C" / "1a2b3c" (spaces or tabs around allowed) -> sRGB colour; anything else -> none.
std::optional<RgbColor> cssHex(const QString &text);

} // namespace pinnet
