#include "json_reader.h"

#include <charconv>
#include <cstdint>
#include <string>

// Timestamps of the briefing: RFC 3339 internet date-times,
//
//     YYYY-MM-DDThh:mm:ss[.fraction](Z|+hh:mm|-hh:mm)
//
// written by hand rather than with QDateTime::fromString, which also takes forms we must
// refuse (a bare date, no zone, a space for the T). Choices where servers differ:
//
// - fraction: one or more digits, any number of them; the instant keeps as much of it as a
//   double holds (about a microsecond today), not just milliseconds;
// - 't' and 'z' in lower case are accepted, as RFC 3339 allows;
// - second 60 (a leap second) is refused: Unix time cannot name it and calendar servers
//   never send it;
// - "-00:00" is the same instant as "Z";
// - only ASCII digits; nothing before or after the date-time, not even white space.

namespace pinnet {

namespace {

class Cursor
{
public:
    explicit Cursor(const QString &text) : m_text(text) {}

    bool atEnd() const { return m_pos == m_text.size(); }
    qsizetype pos() const { return m_pos; }
    char16_t peek() const { return atEnd() ? u'\0' : m_text.at(m_pos).unicode(); }

    static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

    // Exactly `count` ASCII digits.
    bool digits(int count, int *out)
    {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const char16_t c = peek();
            if (!isDigit(c)) return false;
            value = value * 10 + (c - u'0');
            ++m_pos;
        }
        *out = value;
        return true;
    }

    bool expect(char16_t c)
    {
        if (peek() != c) return false;
        ++m_pos;
        return true;
    }

    bool expectEither(char16_t a, char16_t b)
    {
        const char16_t c = peek();
        if (c != a && c != b) return false;
        ++m_pos;
        return true;
    }

    void advance() { ++m_pos; }

private:
    const QString &m_text;
    qsizetype m_pos = 0;
};

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the given proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(int year, int month, int day)
{
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace

std::optional<Instant> parseTimestamp(const QString &text)
{
    Cursor in(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!in.digits(4, &year) || !in.expect(u'-') || !in.digits(2, &month) || !in.expect(u'-') ||
        !in.digits(2, &day))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;

    if (!in.expectEither(u'T', u't')) return std::nullopt;
    if (!in.digits(2, &hour) || !in.expect(u':') || !in.digits(2, &minute) || !in.expect(u':') ||
        !in.digits(2, &second))
        return std::nullopt;
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;

    double fraction = 0.0;
    if (in.peek() == u'.') {
        // Copy ".ddd…" to ASCII and let from_chars read it: exact rounding, no locale.
        std::string digits(1, '.');
        in.advance();
        while (Cursor::isDigit(in.peek())) {
            digits.push_back(static_cast<char>(in.peek()));
            in.advance();
        }
        if (digits.size() == 1) return std::nullopt;
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), fraction,
                                            std::chars_format::fixed);
        if (result.ec != std::errc() || result.ptr != digits.data() + digits.size())
            return std::nullopt;
    }

    int offsetSeconds = 0;
    if (in.expectEither(u'Z', u'z')) {
        // UTC
    } else {
        const char16_t sign = in.peek();
        if (sign != u'+' && sign != u'-') return std::nullopt;
        in.advance();
        int offsetHours = 0, offsetMinutes = 0;
        if (!in.digits(2, &offsetHours) || !in.expect(u':') || !in.digits(2, &offsetMinutes))
            return std::nullopt;
        if (offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (sign == u'-' ? -1 : 1);
    }
    if (!in.atEnd()) return std::nullopt;

    // Whole seconds are exact in 64 bits; the fraction is added once, as a double.
    const std::int64_t wholeSeconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 +
                                      minute * 60 + second - offsetSeconds;
    return static_cast<double>(wholeSeconds) + fraction;
}

} // namespace pinnet
