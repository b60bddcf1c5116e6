/*
 * Checks the text made by the Formatters functions and the colours read by cssHex, mostly as Qt
 * Test tables: a _data slot adds rows, and the slot of the same name runs once per row and fetches
 * the columns by name. The tests share two pieces of process state, the default QLocale and the TZ
 * variable. One-argument currency keeps the locale of its first call, so initTestCase has to make
 * that call before a test changes the default.
 */
#include "model/formatters.h"

#include <QTest>
#include <cmath>
#include <ctime>
#include <limits>

using namespace pinnet;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An empty zone removes TZ instead of setting it to an empty value. This lets a caller hand back
// what qgetenv returned, which is empty when the variable was unset.
void setTimeZone(const QByteArray &zone)
{
    if (zone.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    // The C library caches the zone rules, and the reentrant conversions need not look at TZ
    // again, so a change counts only after this call.
    tzset();
}

} // namespace

class TestFormatters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void percent_data();
    void percent();
    void currencyInLocale_data();
    void currencyInLocale();
    void currencyKeepsFirstLocale();
    void time_data();
    void time();
    void countdown_data();
    void countdown();
    void relative_data();
    void relative();
    void cssHex_data();
    void cssHex();
};

void TestFormatters::initTestCase()
{
    // The shared money formatter takes the process's locale at its first use; make that
    // first use happen here, in US English, before anything else can.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // 1234.5 is a tie and goes to the even neighbour, 1234.
    QCOMPARE(Formatters::currency(1234.5), QStringLiteral("$1,234"));
}

void TestFormatters::percent_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0.0 << "0%";
    QTest::newRow("0.42") << 0.42 << "42%";
    QTest::newRow("half up") << 0.005 << "1%";
    QTest::newRow("just under half") << 0.0049 << "0%";
    // Percent rounds ties away from zero, unlike currency: 12.5 becomes 13 here and -12.5 becomes
    // -13 in the next row.
    QTest::newRow("0.125") << 0.125 << "13%";
    QTest::newRow("-0.125") << -0.125 << "-13%";
    QTest::newRow("0.999") << 0.999 << "100%";
    QTest::newRow("1.5") << 1.5 << "150%";
    QTest::newRow("12.345") << 12.345 << "1235%";
    // -0.4 percent rounds to a negative zero in floating point, which must not print as "-0%".
    QTest::newRow("no minus zero") << -0.004 << "0%";
    QTest::newRow("NaN") << kNaN << "0%";
    // Values beyond 64 bits stop at the limits of a signed 64-bit integer, after NaN has been read
    // as 0 in the row above.
    QTest::newRow("infinity") << kInf << "9223372036854775807%";
    QTest::newRow("minus infinity") << -kInf << "-9223372036854775808%";
    QTest::newRow("huge") << 1e300 << "9223372036854775807%";
}

void TestFormatters::percent()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(Formatters::percent(value), expected);
}

void TestFormatters::currencyInLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("expected");

    const QLocale us(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("us 1234.4") << us << 1234.4 << "$1,234";
    // Money rounds ties to the even unit: 1234.5 gives 1,234 but 1235.5 gives 1,236. 1234.51 is
    // past the tie, so it goes up to 1,235.
    QTest::newRow("us half to even, down") << us << 1234.5 << "$1,234";
    QTest::newRow("us half to even, up") << us << 1235.5 << "$1,236";
    QTest::newRow("us 2.5") << us << 2.5 << "$2";
    QTest::newRow("us 0.5") << us << 0.5 << "$0";
    QTest::newRow("us above half") << us << 1234.51 << "$1,235";
    QTest::newRow("us zero") << us << 0.0 << "$0";
    QTest::newRow("us no minus zero") << us << -0.4 << "$0";
    QTest::newRow("us millions") << us << 1234567.5 << "$1,234,568";
    // Refunds and negative buckets: a minus sign, never accounting brackets.
    QTest::newRow("us negative") << us << -1234.0 << "-$1,234";
    QTest::newRow("us negative half to even, down") << us << -1234.5 << "-$1,234";
    QTest::newRow("us negative half to even, up") << us << -1235.5 << "-$1,236";
    // The tie between -1 and 0 goes to the even 0, and the sign is then dropped, as for -0.4.
    QTest::newRow("us negative half to zero") << us << -0.5 << "$0";

    // The locale's own symbol, grouping and placement.
    const QLocale de(QLocale::German, QLocale::Germany);
    // The gap before the euro sign is a no-break space, U+00A0; a plain space would fail the
    // comparison.
    QTest::newRow("de") << de << 1234.5 << QString::fromUtf8("1.234\u00a0€");
    QTest::newRow("de negative") << de << -1234.5 << QString::fromUtf8("-1.234\u00a0€");

    // The C locale has no currency of its own: the "$" form, in whole units as everywhere.
    const QLocale c = QLocale::c();
    // Rounding is still half to even, but the digits are not grouped: "$1234", not "$1,234".
    QTest::newRow("C") << c << 1234.5 << "$1234";
    QTest::newRow("C up") << c << 1235.5 << "$1236";
    QTest::newRow("C negative") << c << -1234.4 << "-$1234";

    // Nothing a formatter can write: "$" and the amount clamped to 64 bits.
    QTest::newRow("NaN") << us << kNaN << "$0";
    QTest::newRow("infinity") << us << kInf << "$9223372036854775807";
    // The fallback ignores the German locale, and its minus sign follows the "$", whereas the C
    // locale rows put it in front.
    QTest::newRow("minus infinity") << de << -kInf << "$-9223372036854775808";
}

void TestFormatters::currencyInLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(double, amount);
    QFETCH(QString, expected);
    QCOMPARE(Formatters::currency(amount, locale), expected);
}

// A later change of locale does not reach the shared formatter.
void TestFormatters::currencyKeepsFirstLocale()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Had the German default been picked up, the text would use a dot for grouping and end in a
    // euro sign.
    QCOMPARE(Formatters::currency(1235.5), QStringLiteral("$1,236"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestFormatters::time_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<double>("instant");
    QTest::addColumn<QString>("expected");

    // 2024-05-01 in New York is UTC-4 (daylight time); 2024-01-15 is UTC-5.
    const double mayMidnightNy = 1714536000.0; // 2024-05-01T00:00:00-04:00
    const double janMidnightNy = 1705294800.0; // 2024-01-15T00:00:00-05:00
    const QByteArray ny = "America/New_York";
    QTest::newRow("morning") << ny << mayMidnightNy + 9 * 3600 + 5 * 60 << "9:05 am";
    QTest::newRow("noon half") << ny << mayMidnightNy + 12.5 * 3600 << "12:30 pm";
    QTest::newRow("midnight") << ny << mayMidnightNy << "12:00 am";
    QTest::newRow("last minute") << ny << mayMidnightNy + 23 * 3600 + 59 * 60 << "11:59 pm";
    // 9:05:59.9 stays at 9:05; rounding to the nearest minute would show 9:06.
    QTest::newRow("seconds are dropped")
        << ny << mayMidnightNy + 9 * 3600 + 5 * 60 + 59.9 << "9:05 am";
    QTest::newRow("winter offset") << ny << janMidnightNy + 13 * 3600 << "1:00 pm";
    // The instant is 07:30 UTC, and the offset of five and a half hours makes it 13:00.
    QTest::newRow("half-hour zone") << QByteArray("Asia/Kolkata") << 1714548600.0 << "1:00 pm";
    // Rounding down gives second -1, which is 23:59:59 on the last day of 1969. Cutting toward
    // zero would give midnight.
    QTest::newRow("before 1970 rounds down") << QByteArray("UTC") << -0.5 << "11:59 pm";
    QTest::newRow("NaN reads as 1970") << QByteArray("UTC") << kNaN << "12:00 am";
    QTest::newRow("huge stops at year 9999") << QByteArray("UTC") << 1e300 << "11:59 pm";
}

void TestFormatters::time()
{
    QFETCH(QByteArray, zone);
    QFETCH(double, instant);
    QFETCH(QString, expected);
    const QByteArray saved = qgetenv("TZ");
    setTimeZone(zone);
    // Day-period names of the locale play no part.
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    const QString text = Formatters::time(instant);
    // Locale and zone are restored before the comparison because a failing QCOMPARE returns at
    // once, which would leave Korean and the row's zone in force for later tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    setTimeZone(saved);
    QCOMPARE(text, expected);
}

void TestFormatters::countdown_data()
{
    QTest::addColumn<double>("seconds"); // target minus now
    QTest::addColumn<QString>("expected");
    QTest::newRow("0.9 s") << 0.9 << "now";
    QTest::newRow("now") << 0.0 << "now";
    QTest::newRow("past") << -30.0 << "now";
    // From one whole second up to a minute the text is "1m", so a target still ahead never reads
    // "0m".
    QTest::newRow("1 s") << 1.0 << "1m";
    QTest::newRow("59.9 s") << 59.9 << "1m";
    QTest::newRow("60 s") << 60.0 << "1m";
    QTest::newRow("119 s") << 119.0 << "1m";
    QTest::newRow("120 s") << 120.0 << "2m";
    QTest::newRow("1799 s") << 1799.0 << "29m";
    QTest::newRow("1800 s") << 1800.0 << "30m";
    QTest::newRow("3599 s") << 3599.0 << "59m";
    QTest::newRow("3600 s") << 3600.0 << "1h";
    QTest::newRow("3660 s") << 3660.0 << "1h1m";
    QTest::newRow("3900 s") << 3900.0 << "1h5m";
    // 7259 s is 2 h and 59 s; the minutes come to zero and are left out.
    QTest::newRow("7259 s") << 7259.0 << "2h";
    QTest::newRow("86399 s") << 86399.0 << "23h59m";
    QTest::newRow("86400 s") << 86400.0 << "1d";
    // From one day on, the hours are dropped: 25 hours reads "1d".
    QTest::newRow("90000 s") << 90000.0 << "1d";
    QTest::newRow("172799 s") << 172799.0 << "1d";
    QTest::newRow("NaN") << kNaN << "now";
    QTest::newRow("minus infinity") << -kInf << "now";
    // The difference is clamped to 9223372036854775807 seconds, and dividing by 86400 gives this
    // many whole days.
    QTest::newRow("infinity") << kInf << "106751991167300d";
}

void TestFormatters::countdown()
{
    QFETCH(double, seconds);
    QFETCH(QString, expected);
    // A now with a fraction: the difference is truncated, not the instants.
    const double now = 1714555800.75;
    // For the 0.9 s row the target ends in .65, one whole second later. Truncating both instants
    // first would give 1 s and "1m" instead of "now".
    QCOMPARE(Formatters::countdown(now + seconds, now), expected);
}

void TestFormatters::relative_data()
{
    QTest::addColumn<double>("seconds"); // now minus instant
    QTest::addColumn<QString>("expected");
    QTest::newRow("future") << -10.0 << "just now";
    QTest::newRow("0 s") << 0.0 << "just now";
    QTest::newRow("44.9 s") << 44.9 << "just now";
    // From 45 s the text already says one minute; from 60 s on, whole minutes are counted
    // downward, so 119 s is still "1m ago".
    QTest::newRow("45 s") << 45.0 << "1m ago";
    QTest::newRow("59 s") << 59.0 << "1m ago";
    QTest::newRow("119 s") << 119.0 << "1m ago";
    QTest::newRow("120 s") << 120.0 << "2m ago";
    QTest::newRow("3599 s") << 3599.0 << "59m ago";
    QTest::newRow("3600 s") << 3600.0 << "1h ago";
    // Only the largest unit is shown, without rounding up. The 3600.0 keeps the sum a double, as
    // the column type requires.
    QTest::newRow("2h59m") << 2 * 3600.0 + 59 * 60 << "2h ago";
    QTest::newRow("86399 s") << 86399.0 << "23h ago";
    QTest::newRow("3 days") << 3 * 86400.0 << "3d ago";
    QTest::newRow("NaN") << kNaN << "just now";
    QTest::newRow("infinity") << kInf << "106751991167300d ago";
}

void TestFormatters::relative()
{
    QFETCH(double, seconds);
    QFETCH(QString, expected);
    const double now = 1714555800.75;
    QCOMPARE(Formatters::relative(now - seconds, now), expected);
}

void TestFormatters::cssHex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");

    // The "#" is optional, letter case is free, and spaces or tabs around the text are ignored.
    // The pairs 1A, 2B and 3C are 26, 43 and 60.
    for (const char *text : {"#1A2B3C", "1a2b3c", "#1a2b3c", "  #1a2b3c\t", "\t1A2b3C  "})
        QTest::newRow(text) << QString::fromLatin1(text) << true << 26 << 43 << 60;
    QTest::newRow("black") << "#000000" << true << 0 << 0 << 0;
    QTest::newRow("white") << "ffffff" << true << 255 << 255 << 255;

    // Refused unless there are exactly six hex digits after at most one "#"; the short three-digit
    // form does not count. The zeros fill the colour columns and are not read.
    for (const char *text : {"", "#", "##1a2b3c", "#1a2b3", "#1a2b3g", "#1a2b3c4d", "#abc", "red",
                             "# 1a2b3c", "0x1a2b3c"})
        QTest::newRow(text) << QString::fromLatin1(text) << false << 0 << 0 << 0;
    // Line breaks are not trimmed.
    QTest::newRow("leading newline") << "\n#1a2b3c" << false << 0 << 0 << 0;
    // QString::trimmed would strip this newline too, so it cannot stand in for trimming spaces and
    // tabs.
    QTest::newRow("trailing newline") << "#1a2b3c\n" << false << 0 << 0 << 0;
    // U+FF11 is a digit to Unicode, so a test such as QChar::isDigit would let it through; only
    // ASCII digits may pass.
    QTest::newRow("fullwidth digit") << QString::fromUtf8("#\uff11a2b3c") << false << 0 << 0 << 0;
}

void TestFormatters::cssHex()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // The namespace is needed: inside the class, the plain name finds the test slot, not the
    // function under test.
    const auto colour = pinnet::cssHex(text);
    QCOMPARE(colour.has_value(), valid);
    if (!colour) return;
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    // The outer parentheses keep the commas in the braces from splitting the macro's arguments.
    QCOMPARE(*colour, (RgbColor{red, green, blue}));
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestFormatters)
#include "formatters_test.moc"
