// The bucket colour reader against a plain reading of its rule: spaces and tabs around, at
// most one "#", then exactly six hex digits.

#include "check.h"
#include "model/formatters.h"

#include <QRegularExpression>
#include <QString>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<pinnet::RgbColor> colour = pinnet::cssHex(text);
    static const QRegularExpression rule(QStringLiteral("^[ \\t]*#?([0-9a-fA-F]{6})[ \\t]*\\z"));
    const QRegularExpressionMatch match = rule.match(text);
    FUZZ_CHECK(colour.has_value() == match.hasMatch());
    if (!colour) return 0;
    const uint rgb = match.captured(1).toUInt(nullptr, 16);
    FUZZ_CHECK(colour->red == int(rgb >> 16 & 0xff));
    FUZZ_CHECK(colour->green == int(rgb >> 8 & 0xff));
    FUZZ_CHECK(colour->blue == int(rgb & 0xff));
    return 0;
}
