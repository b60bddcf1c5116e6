#pragma once

// Month-to-date spending, hidden until asked for and only for this viewing: a click on "Show
// month-to-date" reveals the figures for 90 seconds on the shared clock, the hide button or
// the section leaving the screen (the panel closing) hides them again. While hidden, no
// figure exists anywhere in the section: not in a label, a tool tip or an accessible text.

#include "model/briefing.h"
#include "panel_context.h"
#include "row_button.h"

#include <QColor>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace pinnet {

class CollapsibleSection;
class IconButton;
class Spinner;
class SymbolView;
class ElidedLabel;
class ToneLabel;

// One bucket: its icon (a text), label, amount, and a thin capsule of its colour just
// outside the text's leading edge.
class BucketRow : public QWidget
{
    Q_OBJECT
public:
    // How far the text stands in from the row's edge; the capsule sits 6 px before it.
    static constexpr int kInset = 10;
    static constexpr qreal kMarkerWidth = 2.5;
    static constexpr int kMarkerGap = 6;

    explicit BucketRow(QWidget *parent = nullptr);
    void setBucket(const Bucket &bucket);

    const Bucket &bucket() const { return m_bucket; }
    std::optional<QColor> markerColor() const { return m_marker; }
    QRectF markerRect() const;
    ToneLabel *icon() const { return m_icon; }
    ElidedLabel *label() const { return m_label; }
    ToneLabel *amount() const { return m_amount; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Bucket m_bucket;
    std::optional<QColor> m_marker;
    ToneLabel *m_icon;
    ElidedLabel *m_label;
    ToneLabel *m_amount;
};

// The figures on show while revealed: the total with the refresh and hide buttons, the
// comparison with last month, the buckets and, when the rollup is old, the "as of" note.
class SpendingFigures : public QWidget
{
    Q_OBJECT
public:
    SpendingFigures(AppState &state, QWidget *parent = nullptr);
    void setSpending(const Spending &spending);

    ToneLabel *headline() const { return m_headline; }
    IconButton *refreshButton() const { return m_refresh; }
    Spinner *refreshSpinner() const { return m_refreshSpinner; }
    IconButton *hideButton() const { return m_hide; }
    SymbolView *comparisonArrow() const { return m_arrow; } // hidden without an arrow
    ToneLabel *comparisonText() const { return m_comparison; }
    QList<BucketRow *> bucketRows() const;
    // Empties every text, for figures that must linger a moment before they are deleted.
    void forget();
    QWidget *staleNote() const { return m_stale; } // hidden unless stale
    ToneLabel *staleText() const { return m_staleText; }

Q_SIGNALS:
    void hideRequested();

private:
    void followPending();

    AppState &m_state;
    ToneLabel *m_headline;
    IconButton *m_refresh;
    Spinner *m_refreshSpinner;
    IconButton *m_hide;
    SymbolView *m_arrow;
    ToneLabel *m_comparison;
    QWidget *m_bucketBox;
    QVBoxLayout *m_buckets;
    QList<BucketRow *> m_bucketRows;
    QWidget *m_stale;
    ToneLabel *m_staleText;
};

class SpendingSection : public QWidget
{
    Q_OBJECT
public:
    SpendingSection(PanelContext &context, QWidget *parent = nullptr);
    ~SpendingSection() override;

    // Shows the spending block, updating the rows in place.
    void setSpending(const Spending &spending);

    // What "Show month-to-date" does: reveals from the current time.
    void reveal();
    // What the hide button does.
    void hideFigures();
    bool isRevealed() const;
    std::optional<Instant> revealedAt() const { return m_revealedAt; }
    QString summary() const;

    CollapsibleSection *section() const { return m_section; }
    // While expanded: the reveal row (hidden) or the figures (revealed); the other is null.
    RowButton *revealButton() const { return m_revealButton; }
    SpendingFigures *figures() const { return m_figures; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void follow(); // brings the body and the summary in line with isRevealed()
    void fillBody(QWidget *body);

    PanelContext &m_context;
    Spending m_spending;
    std::optional<Instant> m_revealedAt;
    CollapsibleSection *m_section;
    QPointer<QWidget> m_body;
    QPointer<RowButton> m_revealButton;
    QPointer<SpendingFigures> m_figures;
    QMetaObject::Connection m_tick;
};

} // namespace pinnet
