#include "formatters.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace pinnet {

namespace {

// Whole number of a double without undefined behaviour: NaN counts as 0, values beyond
// the 64-bit range (infinities included) stop at its ends.
qint64 clampToInt64(double value)
{
    if (std::isnan(value)) return 0;
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (value >= kTwoTo63) return std::numeric_limits<qint64>::max();
    if (value < -kTwoTo63) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

// Half to even without relying on the floating-point environment's rounding mode.
double roundHalfToEven(double value)
{
    const double below = std::floor(value);
    const double rest = value - below; // exact
    double rounded = below;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(below, 2.0) != 0.0)) rounded = below + 1.0;
    return rounded + 0.0; // no "-0"
}

// The user's locale as at first use, for the life of the process. It is the default
// QLocale, which is the system locale unless the program chose another one.
const QLocale &moneyLocale()
{
    static const QLocale locale;
    return locale;
}

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

namespace Formatters {

QString percent(double value)
{
    return QString::number(clampToInt64(std::round(value * 100.0))) + QLatin1Char('%');
}

QString currency(double amount, const QLocale &locale)
{
    QString text;
    if (std::isfinite(amount)) {
        // QLocale rounds halves away from zero; whole units here round half to even.
        const double rounded = roundHalfToEven(amount);
        const double magnitude = std::fabs(rounded);
        // Qt writes negative amounts in accounting style, "($1,234)", in several locales:
        // the magnitude is formatted, and the locale's minus sign goes in front.
        if (locale.currencySymbol().isEmpty())
            // The C locale names no currency: the "$" form, in its plain digits.
            text = QLatin1Char('$') + locale.toString(magnitude, 'f', 0);
        else
            text = locale.toCurrencyString(magnitude, QString(), 0);
        if (!text.isEmpty() && rounded < 0) text.prepend(locale.negativeSign());
    }
    if (text.isEmpty()) text = QLatin1Char('$') + QString::number(clampToInt64(std::round(amount)));
    return text;
}

QString currency(double amount)
{
    return currency(amount, moneyLocale());
}

QString time(Instant instant)
{
    // The years 1 to 9999: any clock text beats none.
    constexpr double kFirst = -62135596800.0; // 0001-01-01T00:00:00Z
    constexpr double kLast = 253402300799.0;  // 9999-12-31T23:59:59Z
    const double clamped = std::isnan(instant) ? 0.0 : std::clamp(instant, kFirst, kLast);
    const auto seconds = static_cast<qint64>(std::floor(clamped));
    QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    if (!local.isValid()) local = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    const QTime t = local.time();
    // "h:mm am" with ASCII digits and lower-case day periods whatever the locale says.
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QString::number(hour12) + QLatin1Char(':') + twoDigits(t.minute()) +
           (t.hour() < 12 ? QLatin1String(" am") : QLatin1String(" pm"));
}

QString countdown(Instant target, Instant now)
{
    const qint64 s = clampToInt64(std::trunc(target - now));
    if (s < 1) return QStringLiteral("now");
    if (s < 60) return QStringLiteral("1m");
    if (s < 3600) return QString::number(s / 60) + QLatin1Char('m');
    if (s < 86400) {
        const qint64 h = s / 3600;
        const qint64 m = (s / 60) % 60;
        if (m == 0) return QString::number(h) + QLatin1Char('h');
        return QString::number(h) + QLatin1Char('h') + QString::number(m) + QLatin1Char('m');
    }
    return QString::number(s / 86400) + QLatin1Char('d');
}

QString relative(Instant instant, Instant now)
{
    const qint64 s = clampToInt64(std::trunc(now - instant));
    if (s < 45) return QStringLiteral("just now");
    if (s < 60) return QStringLiteral("1m ago");
    if (s < 3600) return QString::number(s / 60) + QStringLiteral("m ago");
    if (s < 86400) return QString::number(s / 3600) + QStringLiteral("h ago");
    return QString::number(s / 86400) + QStringLiteral("d ago");
}

} // namespace Formatters

std::optional<RgbColor> cssHex(const QString &text)
{
    // Spaces and tabs only: a line break is not padding.
    qsizetype first = 0;
    qsizetype last = text.size();
    auto isPadding = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (first < last && isPadding(text.at(first)))
        ++first;
    while (last > first && isPadding(text.at(last - 1)))
        --last;
    QStringView hex = QStringView(text).sliced(first, last - first);
    if (hex.startsWith(u'#')) hex = hex.sliced(1);
    if (hex.size() != 6) return std::nullopt;

    int channels[3] = {0, 0, 0};
    for (qsizetype i = 0; i < 6; ++i) {
        const char16_t c = hex.at(i).unicode();
        int digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        channels[i / 2] = channels[i / 2] * 16 + digit;
    }
    return RgbColor{channels[0], channels[1], channels[2]};
}

} // namespace pinnet
