#pragma once

// The parts of the freedesktop Desktop Entry format the login item needs: reading the keys
// of the [Desktop Entry] group, the escapes of string values, and the quoting of Exec.

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace pinnet::DesktopEntry {

// The keys of the [Desktop Entry] group as written (values still escaped); other groups,
// comments and localised keys ("Name[de]") are left out. Empty when there is no such group.
QHash<QString, QString> readMainGroup(const QByteArray &contents);

// A string value as the file holds it: \s \n \t \r and \\ escapes.
QString escapeValue(const QString &text);
QString unescapeValue(const QString &value);

// One Exec argument, always quoted, so that a path with spaces, quotes, dollars, backslashes
// or percent signs reaches the program unchanged. Not yet value-escaped.
QString quoteExecArgument(const QString &argument);
// The Exec value for these arguments, quoted and value-escaped, ready for "Exec=".
QString execValue(const QStringList &arguments);
// The arguments of an (unescaped) Exec value, field codes dropped; none when a quote is
// left open.
std::optional<QStringList> parseExec(const QString &exec);

// Whether the program an Exec names can be started: an executable file at a path, or a
// bare name found on PATH.
bool programExists(const QString &program);

} // namespace pinnet::DesktopEntry
