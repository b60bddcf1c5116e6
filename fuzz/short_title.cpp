// The tray's title shortening on any title: what it gives back is the start of the title,
// never splits a character, and is at most 16 characters plus "…".

#include "check.h"
#include "ui/menubar/menu_bar_label.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <cstdint>

namespace {

qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype n = 0;
    while (finder.toNextBoundary() >= 0)
        ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Valid UTF-16 by construction: what the JSON reader hands the label.
    const QString title = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString shortened = pinnet::MenuBarLabel::shortTitle(title);
    FUZZ_CHECK(shortened.isValidUtf16());

    QString kept = shortened;
    const bool cut = kept.endsWith(QChar(0x2026)) && kept != title.trimmed();
    if (cut) kept.chop(1);
    // The title without its blanks at either end starts with what was kept.
    QString inner = title;
    while (!inner.isEmpty() && (inner.front() == u' ' || inner.front() == u'\t'))
        inner.remove(0, 1);
    FUZZ_CHECK(inner.startsWith(kept));
    FUZZ_CHECK(graphemeCount(kept) <= 16);
    return 0;
}
