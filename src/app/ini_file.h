#pragma once

// The settings file's own reader and writer. The file is INI, as QSettings writes it, but
// read the way a person writes it by hand: everything after "key=" is the value, commas,
// semicolons and "#" included (QSettings would read "a=1,2" as a list and cut "a;v=1" at the
// semicolon). A value in double quotes is read with QSettings' escapes, so files it wrote
// read the same. Only the [General] section holds our keys (and lines before any section).

#include <QByteArray>
#include <QString>
#include <optional>

namespace pinnet::ini {

// The value of `key` as written (its last line wins); none when the key is not there.
std::optional<QString> value(const QByteArray &contents, const QString &key);

// `contents` with `key` set to `value`: its line replaced where it stands (a later repeat
// of the key dropped), else added to [General]. Comments, blank lines, other keys and other
// sections stay as they are.
QByteArray withValue(const QByteArray &contents, const QString &key, const QString &value);

// How a value is written: as it is where that reads back the same, by us and by QSettings;
// otherwise in double quotes with QSettings' escapes.
QString encode(const QString &value);
// A value as it stands after "key=", white space around it already trimmed.
QString decode(QStringView raw);

} // namespace pinnet::ini
