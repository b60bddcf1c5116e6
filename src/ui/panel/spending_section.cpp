/*
 * Shows month-to-date spending behind a reveal that runs out. SpendingSection keeps the latest
 * Spending and the reveal time, and follow() derives from them the header summary and which widget
 * the body holds: the reveal button or a SpendingFigures. New data, clicks, clock ticks and show
 * events all end in follow(), while hideEvent() clears the figures by itself. SpendingFigures
 * writes the texts, reuses a BucketRow for each bucket that stays, and takes its busy look from
 * the "spending" key in the AppState's pending set.
 */
#include "spending_section.h"

#include "app/app_state.h"
#include "app/detached.h"
#include "app/settings.h"
#include "app/ticker.h"
#include "collapsible_section.h"
#include "elided_label.h"
#include "icon_button.h"
#include "model/formatters.h"
#include "spending_texts.h"
#include "spinner.h"
#include "symbol_view.h"
#include "tone_label.h"
#include "ui/menubar/tabular_figures.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace pinnet {

namespace {

const QString kRefreshTip = QStringLiteral("Re-pull transactions from your banks");
const QString kStaleTip =
    QStringLiteral("The daily rollup hasn't run today \u2014 hit refresh for current figures");

// The left margin is the inset BucketRow gives its own text, so the total, the comparison and the
// stale note start on the same vertical line as the bucket texts.
QHBoxLayout *indentedRow(QWidget *parent, int spacing)
{
    auto *row = new QHBoxLayout(parent);
    row->setContentsMargins(BucketRow::kInset, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// Takes a widget off the screen at once and deletes it once control is back in the event
// loop: it may be in the middle of handling its own click. Unless its window is going away,
// it also leaves the tree at once, so none of its texts lingers for a screen reader.
void retire(QWidget *widget, bool detach = true)
{
    if (!widget) return;
    if (QWidget *parent = widget->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(widget);
    // Hiding a widget that has the focus makes Qt pass the focus on, so a caller who wants to know
    // where it was must ask holdsFocus() first, as follow() does.
    widget->hide();
    if (detach) widget->setParent(nullptr);
    widget->deleteLater();
}

// True when the focus is on the widget or on something inside it, such as a button within the
// figures. A null widget, or no focus in the application, gives false.
bool holdsFocus(const QWidget *widget)
{
    const QWidget *focus = QApplication::focusWidget();
    return widget && focus && (focus == widget || widget->isAncestorOf(focus));
}

} // namespace

BucketRow::BucketRow(QWidget *parent)
    : QWidget(parent), m_icon(new ToneLabel(Tone::primary, this)),
      m_label(new ElidedLabel(Tone::primary, this)), m_amount(new ToneLabel(Tone::secondary, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kInset, 0, 0, 0);
    row->setSpacing(0);
    m_icon->setFont(PanelStyle::small(font()));
    // QLabel guesses the format by default; fixed to plain text, an icon text that looks like
    // markup is shown as it is.
    m_icon->setTextFormat(Qt::PlainText);
    m_amount->setFont(withTabularFigures(font()));
    row->addWidget(m_icon);
    row->addSpacing(6);
    row->addWidget(m_label);
    // This gap takes the spare width and keeps at least 8 px, which puts the amounts against the
    // right edge of the row.
    row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    row->addWidget(m_amount);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BucketRow::setBucket(const Bucket &bucket)
{
    m_bucket = bucket;
    m_icon->setText(bucket.icon); // a text of its own (an emoji), not a symbol name
    // The 6 px after the icon are a spacing item of their own and stay when the icon is hidden, so
    // such a label starts at 10 + 6 = 16 px.
    m_icon->setVisible(!bucket.icon.isEmpty());
    m_label->setFullText(bucket.label);
    m_amount->setText(Formatters::currency(bucket.amount));
    m_marker = bucketMarkerColor(bucket);
    // The labels repaint themselves when their text changes, but the marker is painted by this
    // widget and needs its own request.
    update();
}

// With an inset of 10 and a gap of 6 the capsule runs from x = 4 to 6.5, which leaves 3.5 px
// before the text. It takes the full height of the row.
QRectF BucketRow::markerRect() const
{
    return {qreal(kInset - kMarkerGap), 0.0, kMarkerWidth, qreal(height())};
}

void BucketRow::paintEvent(QPaintEvent *)
{
    if (!m_marker) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(*m_marker);
    const QRectF r = markerRect();
    // A radius of half the width, 1.25 px, rounds both ends into half circles.
    painter.drawRoundedRect(r, r.width() / 2.0, r.width() / 2.0);
}

// Builds the widgets with the money texts still empty; setSpending() has to follow before there is
// anything to read, as fillBody() does.
SpendingFigures::SpendingFigures(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 2, 4, 2);
    stack->setSpacing(6);

    // The total and its buttons, the total's and "MTD"'s baselines level.
    auto *head = new QWidget(this);
    auto *headRow = indentedRow(head, 6);
    m_headline = new ToneLabel(Tone::primary, head);
    QFont big = PanelStyle::scaled(font(), 1.6);
    big.setWeight(QFont::DemiBold);
    m_headline->setFont(withTabularFigures(big));
    auto *mtd = new ToneLabel(QStringLiteral("MTD"), Tone::secondary, head);
    mtd->setFont(PanelStyle::small(font()));
    // Both labels are aligned at the bottom, but the larger font reaches further below its
    // baseline. Padding the small label by the difference lifts it to match: descents of 6 and 3
    // give 3 px. The qMax below keeps the margin from going negative if the small font has the
    // deeper descent.
    const int drop =
        QFontMetrics(m_headline->font()).descent() - QFontMetrics(mtd->font()).descent();
    mtd->setContentsMargins(0, 0, 0, qMax(0, drop));
    m_refresh =
        new IconButton(QStringLiteral("arrow.clockwise"), kRefreshTip, Tone::secondary, head, 14);
    // The spinner lies inside the button, centred, so it turns where the arrow was and the row
    // keeps its layout during a pull.
    auto *face = new QHBoxLayout(m_refresh);
    face->setContentsMargins(0, 0, 0, 0);
    m_refreshSpinner = new Spinner(12, m_refresh);
    face->addWidget(m_refreshSpinner, 0, Qt::AlignCenter);
    m_refreshSpinner->hide();
    m_hide = new IconButton(QStringLiteral("eye.slash"), QStringLiteral("Hide again"),
                            Tone::secondary, head, 14);
    headRow->addWidget(m_headline, 0, Qt::AlignBottom);
    headRow->addWidget(mtd, 0, Qt::AlignBottom);
    headRow->addStretch(1);
    headRow->addWidget(m_refresh, 0, Qt::AlignVCenter);
    headRow->addWidget(m_hide, 0, Qt::AlignVCenter);
    stack->addWidget(head);

    auto *comparison = new QWidget(this);
    auto *comparisonRow = indentedRow(comparison, 4);
    m_arrow = new SymbolView(QStringLiteral("arrow.up.right"), Tone::secondary, 12, comparison);
    m_comparison = new ToneLabel(Tone::secondary, comparison);
    m_comparison->setFont(PanelStyle::small(font()));
    comparisonRow->addWidget(m_arrow);
    comparisonRow->addWidget(m_comparison);
    comparisonRow->addStretch(1);
    stack->addWidget(comparison);

    // A box of their own, so a screen reader meets the buckets where the eye does.
    m_bucketBox = new QWidget(this);
    m_buckets = new QVBoxLayout(m_bucketBox);
    m_buckets->setContentsMargins(0, 0, 0, 0);
    m_buckets->setSpacing(3);
    stack->addWidget(m_bucketBox);

    m_stale = new QWidget(this);
    auto *staleRow = indentedRow(m_stale, 4);
    auto *clock =
        new SymbolView(QStringLiteral("clock.arrow.circlepath"), Tone::secondary, 11, m_stale);
    m_staleText = new ToneLabel(Tone::secondary, m_stale);
    m_staleText->setFont(PanelStyle::verySmall(font()));
    // The note contains the server's own text, which must not be read as markup.
    m_staleText->setTextFormat(Qt::PlainText);
    // The tip shows anywhere over the note; its parts only draw.
    clock->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_staleText->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stale->setToolTip(kStaleTip);
    m_staleText->setAccessibleDescription(kStaleTip);
    staleRow->addWidget(clock);
    staleRow->addWidget(m_staleText);
    staleRow->addStretch(1);
    m_stale->hide();
    stack->addWidget(m_stale);

    // followPending() disables the button during a pull; asking the pending set again here also
    // covers a click that comes through before the button was updated.
    connect(m_refresh, &QAbstractButton::clicked, this, [this] {
        if (m_state.pending().contains(QStringLiteral("spending"))) return;
        detail::startDetached(m_state.refreshSpending());
    });
    connect(m_hide, &QAbstractButton::clicked, this, &SpendingFigures::hideRequested);
    connect(&m_state, &AppState::pendingChanged, this, &SpendingFigures::followPending);
    // The signal tells only of changes. Figures revealed in the middle of a pull need this first
    // call to start out with the spinner.
    followPending();
}

// Runs again on each clock tick while revealed, not just for new data, so it updates widgets in
// place instead of rebuilding them.
void SpendingFigures::setSpending(const Spending &spending)
{
    m_headline->setText(Formatters::currency(spending.mtd));

    const ComparisonLine line = comparisonLine(spending);
    m_arrow->setVisible(!line.arrow.isEmpty());
    // Without an arrow the view is hidden and simply keeps its last symbol.
    if (!line.arrow.isEmpty()) m_arrow->setSymbol(line.arrow);
    m_arrow->setTone(line.tone);
    m_comparison->setText(line.text);
    m_comparison->setTone(line.tone);

    // Rows found again by their bucket, in the document's order.
    QList<BucketRow *> next;
    // Matched rows are taken out of m_bucketRows, so what is left at the end has no bucket any
    // more. With rows A, B, C and new buckets C, A, D: C moves to the front, A is then already at
    // index 1, D gets a new row at index 2, and B is retired. Taking rows out also means that two
    // buckets with the same key get two rows.
    for (const Bucket &bucket : spending.top) {
        BucketRow *row = nullptr;
        for (int i = 0; i < m_bucketRows.size(); ++i) {
            if (m_bucketRows[i]->bucket().bucket == bucket.bucket) {
                row = m_bucketRows.takeAt(i);
                break;
            }
        }
        if (!row) row = new BucketRow(m_bucketBox);
        row->setBucket(bucket);
        const int index = int(next.size());
        // A new row is not in the layout yet and gives -1, so it goes through the same insertion
        // as a moved one. A row already in its place is left alone.
        if (m_buckets->indexOf(row) != index) {
            m_buckets->removeWidget(row);
            m_buckets->insertWidget(index, row);
        }
        row->show();
        next.append(row);
    }
    for (BucketRow *gone : std::as_const(m_bucketRows))
        retire(gone);
    m_bucketRows = next;
    // An empty box left visible would still cost the stack a second 6 px gap.
    m_bucketBox->setVisible(!m_bucketRows.isEmpty());

    // The qualifier is needed: the member staleNote(), which returns the widget, hides the free
    // function of that name.
    m_staleText->setText(pinnet::staleNote(spending));
    m_stale->setVisible(spending.stale);
}

// The search goes through all levels, so labels inside the bucket rows are emptied too. It also
// clears "MTD", which setSpending() does not write again, so figures treated this way are for
// deleting, not for reuse.
void SpendingFigures::forget()
{
    for (QLabel *label : findChildren<QLabel *>())
        label->clear();
}

QList<BucketRow *> SpendingFigures::bucketRows() const
{
    return m_bucketRows;
}

void SpendingFigures::followPending()
{
    const bool pending = m_state.pending().contains(QStringLiteral("spending"));
    // An empty symbol clears the button's face for the spinner.
    m_refresh->setSymbol(pending ? QString() : QStringLiteral("arrow.clockwise"));
    m_refreshSpinner->setVisible(pending);
    m_refresh->setEnabled(!pending);
}

SpendingSection::SpendingSection(PanelContext &context, QWidget *parent)
    : QWidget(parent), m_context(context),
      m_section(new CollapsibleSection(context.settings, Keys::collapsedSpending,
                                       QStringLiteral("Spending"), QStringLiteral("creditcard"),
                                       this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_section);
    m_section->setSummary(spendingSummary(m_spending, false));
    // The factory can run long after this constructor, so it fills the body from the state at that
    // moment. m_body turns null by itself when the body is deleted, and follow() then updates just
    // the summary.
    m_section->setBodyFactory([this](QWidget *owner) {
        auto *body = new QWidget(owner);
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_body = body;
        fillBody(body);
        return body;
    });
}

// A destroyed section takes its reveal with it: a new one starts hidden.
SpendingSection::~SpendingSection() = default;

// Leaves the reveal time alone: figures that arrive during a viewing neither prolong it nor end
// it.
void SpendingSection::setSpending(const Spending &spending)
{
    m_spending = spending;
    follow();
}

void SpendingSection::reveal()
{
    // The current time, not the clock's last tick: a click just after a tick still counts
    // the whole 90 seconds from the click.
    m_revealedAt = m_context.now ? m_context.now() : m_context.ticker.now();
    follow();
}

// Reached from the hide button's own click. follow() then retires the figures that contain this
// button, which is why retire() must not delete at once.
void SpendingSection::hideFigures()
{
    m_revealedAt.reset();
    follow();
}

// Judged by the clock's last tick, so the figures change together with the tick that calls
// follow(). For a reveal at 1000, a tick at 1089 still shows them and one at 1090 hides them.
bool SpendingSection::isRevealed() const
{
    return pinnet::isRevealed(m_revealedAt, m_context.ticker.now());
}

QString SpendingSection::summary() const
{
    return spendingSummary(m_spending, isRevealed());
}

// The test of m_tick keeps a second show event, without a hide between, from connecting twice and
// running follow() twice per tick.
void SpendingSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only an open panel follows the clock.
    if (!m_tick)
        m_tick = connect(&m_context.ticker, &Ticker::nowChanged, this, &SpendingSection::follow);
    // Needed even before the next tick: hideEvent() may have left the body empty, and this puts
    // the reveal button back.
    follow();
}

void SpendingSection::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    disconnect(m_tick);
    m_tick = {};
    // Leaving the screen ends the viewing: the next one starts hidden. The figures go now;
    // the reveal row is built when the section shows again (the window may be on its way
    // out, with no place for new widgets).
    m_revealedAt.reset();
    m_section->setSummary(spendingSummary(m_spending, false));
    if (m_figures) {
        m_figures->forget(); // it stays in the tree until deleted: with nothing to tell
        retire(m_figures, false);
        // Deletion is deferred, so the QPointer would still point at the old figures; cleared by
        // hand, it tells follow() that the body needs filling.
        m_figures = nullptr;
    }
}

// Adds either the figures or the reveal button and sets the matching pointer. The body must have
// the QVBoxLayout that the factory gave it, as the cast is not checked.
void SpendingSection::fillBody(QWidget *body)
{
    auto *column = static_cast<QVBoxLayout *>(body->layout());
    if (isRevealed()) {
        auto *figures = new SpendingFigures(m_context.state, body);
        figures->setSpending(m_spending);
        connect(figures, &SpendingFigures::hideRequested, this, &SpendingSection::hideFigures);
        column->addWidget(figures);
        // A child added to a parent that is already visible does not appear at once by itself.
        // Shown here, it is ready when follow() gives it the focus.
        figures->show();
        m_figures = figures;
    } else {
        auto *button = new RowButton(body);
        button->setText(QStringLiteral("Show month-to-date"));
        button->setToolTip(QStringLiteral("Reveal spending for this viewing"));
        button->setAccessibleName(QStringLiteral("Show month-to-date"));
        button->setAccessibleDescription(QStringLiteral("Reveal spending for this viewing"));
        button->row()->addWidget(
            new SymbolView(QStringLiteral("eye"), Tone::secondary, 14, button));
        button->row()->addWidget(
            new ToneLabel(QStringLiteral("Show month-to-date"), Tone::secondary, button));
        button->row()->addStretch(1);
        connect(button, &QAbstractButton::clicked, this, &SpendingSection::reveal);
        column->addWidget(button);
        button->show();
        m_revealButton = button;
    }
}

// Safe to call at any time and as often as needed: when the body already fits, it only refreshes
// the texts.
void SpendingSection::follow()
{
    const bool revealed = isRevealed();
    m_section->setSummary(spendingSummary(m_spending, revealed));
    if (!m_body) return;
    // Swap what the body shows when it no longer fits; a keyboard user's focus moves to the
    // control that replaces the one they pressed.
    QWidget *stale = revealed ? static_cast<QWidget *>(m_revealButton.data())
                              : static_cast<QWidget *>(m_figures.data());
    // Must be asked before retire(), which hides the widget and so moves the focus elsewhere.
    const bool hadFocus = holdsFocus(stale);
    if (stale) {
        retire(stale);
        m_revealButton = nullptr;
        m_figures = nullptr;
    }
    if (!m_figures && !m_revealButton) fillBody(m_body);
    // This is how new data reaches figures that are already on show.
    if (m_figures) m_figures->setSpending(m_spending);
    if (hadFocus) {
        // The hide button stays enabled during a pull, unlike the refresh button, so it can take
        // the focus.
        QWidget *next = m_figures ? static_cast<QWidget *>(m_figures->hideButton())
                                  : static_cast<QWidget *>(m_revealButton.data());
        if (next) next->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace pinnet
