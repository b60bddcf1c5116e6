/*
 * Lays out a warning symbol beside a wrapping, selectable message; the label itself holds the
 * text, so message() reads it back from there.
 */
#include "error_banner.h"

#include "symbol_view.h"
#include "tone_label.h"

#include <QFontMetrics>
#include <QHBoxLayout>

namespace pinnet {

ErrorBanner::ErrorBanner(const QString &message, QWidget *parent)
    : QWidget(parent), m_text(new ToneLabel(Tone::warning, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);

    m_text->setFont(PanelStyle::small(font()));
    m_text->setWordWrap(true);
    // Markup in a message is shown as typed, not interpreted.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The symbol sits on the first line of the text, however many lines it wraps to.
    const int line = QFontMetrics(m_text->font()).height();
    auto *icon = new SymbolView(QStringLiteral("exclamationmark.triangle"), Tone::warning,
                                qMin(12, line), this);
    // With a 16 px line the symbol is 12 px in a 16 px box; with a 10 px line both are 10 px.
    icon->setFixedHeight(line);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    setMessage(message);
}

QString ErrorBanner::message() const
{
    return m_text->text();
}

void ErrorBanner::setMessage(const QString &message)
{
    // Repeating the same message leaves the label untouched.
    if (message != m_text->text()) m_text->setText(message);
}

} // namespace pinnet
