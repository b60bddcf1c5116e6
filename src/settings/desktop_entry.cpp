/*
 * Converts between program arguments and the text of a desktop entry, in both directions. Writing
 * nests two layers: execValue quotes each argument, joins them with spaces, then escapes the
 * joined string. Reading peels them off in reverse: readMainGroup hands back raw values,
 * unescapeValue undoes the outer layer, and parseExec then undoes the quoting. No state is shared,
 * so swapping or skipping a step gives wrong backslashes, not an error.
 */
#include "desktop_entry.h"

#include <QFileInfo>
#include <QList>
#include <QStandardPaths>

namespace pinnet::DesktopEntry {

QHash<QString, QString> readMainGroup(const QByteArray &contents)
{
    QHash<QString, QString> keys;
    bool inMain = false;
    const QList<QByteArray> lines = contents.split('\n');
    for (const QByteArray &rawLine : lines) {
        // Trimming also drops the carriage return of files with CRLF line ends.
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other header ends the main group, so keys of later action groups can't leak in.
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMain) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" and lines with nothing before it. Only the first "=" splits, so
        // "Exec=env A=1 app" keeps "env A=1 app" as its value.
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        if (key.contains(QLatin1Char('['))) continue; // a translation
        // The first occurrence counts, as in GLib's and KDE's readers.
        if (!keys.contains(key)) keys.insert(key, line.mid(eq + 1).trimmed());
    }
    return keys;
}

QString escapeValue(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // One pass over the input, so the backslashes added here are not escaped again.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char(' ') && i == 0)
            out += QLatin1String("\\s"); // readers trim leading blanks otherwise
        else
            out += c;
    }
    return out;
}

QString unescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A lone backslash at the very end has nothing to combine with and is kept.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        // Consumes both characters of the pair, so an escaped backslash followed by "n" stays a
        // backslash and an "n" and does not become a line break.
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default: // not a value escape: left for the Exec quoting rules to read
            out += c;
            out += next;
        }
    }
    return out;
}

QString quoteExecArgument(const QString &argument)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        // Doubled, so "50%" is written as "50%%" and parseExec reads it back as one sign.
        if (c == QLatin1Char('%')) out += QLatin1Char('%'); // not a field code
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString execValue(const QStringList &arguments)
{
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted.append(quoteExecArgument(argument));
    // Escaping comes last because it must cover the quoting's own backslashes: a$b is quoted as
    // "a\$b" and lands in the file as "a\\$b".
    return escapeValue(quoted.join(QLatin1Char(' ')));
}

std::optional<QStringList> parseExec(const QString &exec)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    bool fieldCode = false; // the argument held a field code, which expands to nothing here
    const auto finish = [&] {
        // An argument made only of a field code disappears, while "--x=%f" leaves "--x=" and an
        // empty pair of quotes leaves an empty argument.
        if (inArgument && !(fieldCode && current.isEmpty())) arguments.append(current);
        current.clear();
        inArgument = fieldCode = false;
    };
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Closing a quote doesn't end the argument: a"b c"d is the single argument "ab
                // cd".
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                current += exec.at(++i);
            } else if (c == QLatin1Char('%') && i + 1 < exec.size()) {
                const QChar code = exec.at(++i);
                if (code == QLatin1Char('%'))
                    current += code;
                else
                    fieldCode = true;
            } else {
                current += c;
            }
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            finish();
        } else if (c == QLatin1Char('"')) {
            // Marks the argument as begun even if nothing follows inside the quotes.
            quoted = inArgument = true;
        } else if (c == QLatin1Char('%') && i + 1 < exec.size()) {
            inArgument = true;
            const QChar code = exec.at(++i);
            if (code == QLatin1Char('%'))
                current += code;
            else
                fieldCode = true;
        } else {
            inArgument = true;
            current += c;
        }
    }
    if (quoted) return std::nullopt;
    // The last argument has no blank after it to end it. Blank input gives an empty list, not
    // none.
    finish();
    return arguments;
}

bool programExists(const QString &program)
{
    if (program.isEmpty()) return false;
    // A name with a slash is never looked up on PATH, and a relative one such as "bin/app" counts
    // as missing.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isAbsolute() && info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

} // namespace pinnet::DesktopEntry
