// The timestamp reader on any text: it never crashes, and an instant it returns is a real
// one, between the years 0 and 9999, that QDateTime reads the same from the same text when
// that text has a fraction of at most three digits.

#include "check.h"
#include "model/json_reader.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<pinnet::Instant> instant = pinnet::parseTimestamp(text);
    if (!instant) return 0;
    FUZZ_CHECK(std::isfinite(*instant));
    // 0000-01-01 minus a day of offset, 9999-12-31 plus one.
    FUZZ_CHECK(*instant >= -62167219200.0 - 86400.0 && *instant <= 253402300800.0 + 86400.0);

    // Qt's own reader as a second opinion, where the two are meant to agree.
    static const QRegularExpression plain(QStringLiteral(
        "^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d{1,3})?(Z|[+-]\\d{2}:\\d{2})\\z"));
    if (plain.match(text).hasMatch() && !text.endsWith(QLatin1String("-00:00"))) {
        const QDateTime qt = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (qt.isValid() && qt.date().year() >= 1)
            FUZZ_CHECK(std::fabs(double(qt.toMSecsSinceEpoch()) / 1000.0 - *instant) < 1e-3);
    }
    return 0;
}
