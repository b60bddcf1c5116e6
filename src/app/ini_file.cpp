#include "ini_file.h"

#include <QList>

namespace pinnet::ini {

namespace {

// What surrounds a key or a value without being part of it; a carriage return is what is
// left of a line ending from another system.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r';
}

QStringView trimmedBlanks(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlank(text.at(first)))
        ++first;
    while (last > first && isBlank(text.at(last - 1)))
        --last;
    return text.sliced(first, last - first);
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// One line of the file, as far as we need to know it.
struct Line
{
    enum class Kind { other, section, entry };
    Kind kind = Kind::other;
    QString section; // section lines: the name between the brackets
    QString key;     // entries: the key, trimmed
    QString raw;     // entries: the value as written, trimmed
};

Line classify(QStringView text)
{
    Line line;
    const QStringView t = trimmedBlanks(text);
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#')) return line;
    if (t.startsWith(u'[') && t.endsWith(u']')) {
        line.kind = Line::Kind::section;
        line.section = t.sliced(1, t.size() - 2).toString();
        return line;
    }
    const qsizetype eq = t.indexOf(u'=');
    if (eq <= 0) return line;
    line.kind = Line::Kind::entry;
    line.key = trimmedBlanks(t.first(eq)).toString();
    line.raw = trimmedBlanks(t.sliced(eq + 1)).toString();
    return line;
}

// The lines as they are, carriage returns included, so that a rewrite leaves them be.
QList<QStringView> splitLines(const QString &text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) end = text.size();
        lines.append(QStringView(text).sliced(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool isGeneral(const QString &section)
{
    return section == QLatin1String("General");
}

} // namespace

QString decode(QStringView raw)
{
    if (!raw.startsWith(u'"')) return raw.toString();
    QString out;
    qsizetype i = 1;
    while (i < raw.size()) {
        const QChar c = raw.at(i);
        if (c == u'"') {
            // A value is one quoted text; anything after it ("a", "b") is not ours to
            // interpret, so the line reads as written.
            if (!trimmedBlanks(raw.sliced(i + 1)).isEmpty()) return raw.toString();
            return out;
        }
        if (c != u'\\' || i + 1 == raw.size()) {
            out += c;
            ++i;
            continue;
        }
        const QChar e = raw.at(i + 1);
        i += 2;
        switch (e.unicode()) {
        case u'a':
            out += QChar(u'\a');
            break;
        case u'b':
            out += QChar(u'\b');
            break;
        case u'f':
            out += QChar(u'\f');
            break;
        case u'n':
            out += QChar(u'\n');
            break;
        case u'r':
            out += QChar(u'\r');
            break;
        case u't':
            out += QChar(u'\t');
            break;
        case u'v':
            out += QChar(u'\v');
            break;
        case u'x': {
            int value = 0;
            int digits = 0;
            while (i < raw.size() && digits < 4 && hexValue(raw.at(i)) >= 0) {
                value = value * 16 + hexValue(raw.at(i));
                ++i;
                ++digits;
            }
            out += digits ? QChar(char16_t(value)) : QChar(u'x');
            break;
        }
        default:
            if (e >= u'0' && e <= u'7') { // octal, as QSettings writes "\0"
                int value = e.unicode() - u'0';
                for (int n = 0; n < 2 && i < raw.size() && raw.at(i) >= u'0' && raw.at(i) <= u'7';
                     ++n, ++i)
                    value = value * 8 + (raw.at(i).unicode() - u'0');
                out += QChar(char16_t(value));
            } else {
                out += e; // \\, \", and anything else stands for itself
            }
        }
    }
    return raw.toString(); // no closing quote: as written
}

QString encode(const QString &value)
{
    bool quote = !value.isEmpty() &&
                 (isBlank(value.front()) || isBlank(value.back()) || value.front() == u'"');
    for (const QChar c : value) {
        // A comma or a semicolon changes how QSettings reads the line; a backslash, a quote
        // or a control character would be unescaped by it.
        if (c == u',' || c == u';' || c == u'\\' || c == u'"' || c < u' ' || c == u'\x7f') {
            quote = true;
            break;
        }
    }
    if (!quote) return value;

    QString out = QStringLiteral("\"");
    bool escapeHexDigit = false; // a hex digit right after \xHH would join its number
    for (const QChar c : value) {
        if (escapeHexDigit && hexValue(c) >= 0) {
            out += QStringLiteral("\\x%1").arg(c.unicode(), 0, 16);
            continue;
        }
        escapeHexDigit = false;
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c < u' ' || c == u'\x7f') {
                out += QStringLiteral("\\x%1").arg(c.unicode(), 0, 16);
                escapeHexDigit = true;
            } else {
                out += c;
            }
        }
    }
    out += u'"';
    return out;
}

std::optional<QString> value(const QByteArray &contents, const QString &key)
{
    const QString text = QString::fromUtf8(contents);
    std::optional<QString> found;
    bool general = true; // lines before any section count as [General], as for QSettings
    for (const QStringView view : splitLines(text)) {
        const Line line = classify(view);
        if (line.kind == Line::Kind::section)
            general = isGeneral(line.section);
        else if (line.kind == Line::Kind::entry && general && line.key == key)
            found = decode(line.raw);
    }
    return found;
}

QByteArray withValue(const QByteArray &contents, const QString &key, const QString &value)
{
    const QString text = QString::fromUtf8(contents);
    const QString entry = key + QLatin1Char('=') + encode(value);
    QStringList out;
    bool general = true;
    bool written = false;
    bool sawGeneralHeader = false;
    qsizetype endOfGeneral = -1; // in `out`: after the last entry of [General], if any
    for (const QStringView view : splitLines(text)) {
        const Line line = classify(view);
        if (line.kind == Line::Kind::section) {
            general = isGeneral(line.section);
            if (general) {
                sawGeneralHeader = true;
                endOfGeneral = out.size() + 1;
            }
        } else if (line.kind == Line::Kind::entry && general) {
            if (line.key == key) {
                if (written) continue; // a repeat would shadow the new value
                out.append(entry);
                written = true;
                endOfGeneral = out.size();
                continue;
            }
            endOfGeneral = out.size() + 1;
        }
        out.append(view.toString());
    }
    if (!written) {
        if (endOfGeneral >= 0) {
            out.insert(endOfGeneral, entry);
        } else if (sawGeneralHeader) {
            out.append(entry);
        } else {
            // QSettings puts [General] first; so do we.
            out.insert(0, QStringLiteral("[General]"));
            out.insert(1, entry);
            if (out.size() > 2) out.insert(2, QString());
        }
    }
    return (out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

} // namespace pinnet::ini
