// The tray's title shortening on any title: what it gives back is the start of the title
// (blanks trimmed), ends where one of the title's characters ends, and holds at most 16 of
// them, plus "…". Characters are counted as in the whole title: a cut-off piece may split
// differently on its own.

#include "check.h"
#include "ui/menubar/menu_bar_label.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <cstdint>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Valid UTF-16 by construction: what the JSON reader hands the label.
    const QString title = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString shortened = pinnet::MenuBarLabel::shortTitle(title);
    FUZZ_CHECK(shortened.isValidUtf16());

    qsizetype first = 0, last = title.size();
    while (first < last && isBlank(title.at(first)))
        ++first;
    while (last > first && isBlank(title.at(last - 1)))
        --last;
    const QString trimmed = title.sliced(first, last - first);

    QString kept = shortened;
    if (kept != trimmed) {
        FUZZ_CHECK(kept.endsWith(QChar(0x2026)));
        kept.chop(1);
    }
    FUZZ_CHECK(trimmed.startsWith(kept));
    // The cut is trimmed of blanks too, which may take the blank off a character that is a
    // mark before it (a prefix sign such as U+0604 joins the space after it).
    qsizetype blanksAfter = kept.size();
    while (blanksAfter < trimmed.size() && isBlank(trimmed.at(blanksAfter)))
        ++blanksAfter;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    qsizetype characters = 0;
    bool endsOnABoundary = kept.isEmpty();
    while (finder.toNextBoundary() >= 0 && finder.position() <= blanksAfter) {
        const qsizetype at = finder.position();
        // Qt's boundaries inside a surrogate pair are none (see menu_bar_label.cpp).
        if (at < trimmed.size() && trimmed.at(at - 1).isHighSurrogate() &&
            trimmed.at(at).isLowSurrogate())
            continue;
        if (at <= kept.size()) ++characters;
        endsOnABoundary = endsOnABoundary || at >= kept.size();
    }
    FUZZ_CHECK(endsOnABoundary || kept.size() == trimmed.size());
    FUZZ_CHECK(kept == trimmed || characters <= 16);
    return 0;
}
