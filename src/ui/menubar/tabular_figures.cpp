/*
 * Keeps digits equally wide so that changing figures don't shift the text around them. A font
 * whose digits already match is used as is; otherwise the system's fixed font stands in.
 */
#include "tabular_figures.h"

#include <QFontDatabase>
#include <QFontMetricsF>

namespace pinnet {

bool hasTabularDigits(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char c = '1'; c <= '9'; ++c) {
        if (!qFuzzyCompare(metrics.horizontalAdvance(QLatin1Char(c)), zero)) return false;
    }
    return true;
}

QFont withTabularFigures(const QFont &font)
{
    if (hasTabularDigits(font)) return font;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A font sized in points reports a pixel size of -1, so only the unit in use is copied.
    if (font.pixelSize() > 0)
        fixed.setPixelSize(font.pixelSize());
    else
        fixed.setPointSizeF(font.pointSizeF());
    fixed.setWeight(font.weight());
    fixed.setItalic(font.italic());
    return fixed;
}

QString tabularFiguresHtml(const QString &text, const QFont &font)
{
    const QString escaped = text.toHtmlEscaped();
    if (hasTabularDigits(font)) return escaped;
    // Quotes are removed because the family sits between single quotes in the style. The
    // two-argument arg() fills both places in one pass, so a "%1" in the text stays as it is.
    const QString family =
        withTabularFigures(font).family().remove(QLatin1Char('\'')).toHtmlEscaped();
    return QStringLiteral("<span style=\"font-family:'%1'\">%2</span>").arg(family, escaped);
}

} // namespace pinnet
