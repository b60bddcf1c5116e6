// The settings file reader and writer: any file reads without crashing, and writing a value
// into any file reads back exactly that value, leaving the other keys as they read before.
// The input is a file, then a NUL, then the value to write.

#include "app/ini_file.h"
#include "check.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\0');
    const QByteArray file = split < 0 ? input : input.left(split);
    const QString value = QString::fromUtf8(split < 0 ? QByteArray() : input.mid(split + 1));

    const QString key = QStringLiteral("endpointURL");
    const QString other = QStringLiteral("refreshMinutes");
    const std::optional<QString> otherBefore = pinnet::ini::value(file, other);
    (void)pinnet::ini::value(file, key);

    const QByteArray written = pinnet::ini::withValue(file, key, value);
    FUZZ_CHECK(pinnet::ini::value(written, key) == value);
    FUZZ_CHECK(pinnet::ini::value(written, other) == otherBefore);
    // Writing it again changes nothing more.
    FUZZ_CHECK(pinnet::ini::withValue(written, key, value) == written);
    FUZZ_CHECK(pinnet::ini::decode(pinnet::ini::encode(value)) == value);
    return 0;
}
