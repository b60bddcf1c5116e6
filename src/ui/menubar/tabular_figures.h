#pragma once

// Digits of equal width for texts that tick (a countdown, counts), so they do not make the
// item or a row jitter in width. Qt 6.4 cannot switch on OpenType's "tnum" feature
// (QFont::setFeature came with a later Qt), so we keep the font when its digits already are
// of one width (true of DejaVu Sans, Noto Sans, Cantarell, Ubuntu and most UI fonts) and
// otherwise fall back to the system's fixed-width font at the same size.

#include <QFont>
#include <QString>

namespace pinnet {

// True when 0 to 9 all advance by the same width in `font`.
bool hasTabularDigits(const QFont &font);

// `font` itself when its digits are tabular, else the fixed-width system font at its size.
QFont withTabularFigures(const QFont &font);

// `text` as rich text (escaped) that shows tabular digits when drawn in `font`: wrapped in a
// span naming the fixed-width family only when `font` lacks them.
QString tabularFiguresHtml(const QString &text, const QFont &font);

} // namespace pinnet
