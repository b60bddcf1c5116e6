#pragma once

// The events section's body: one row per event left today (time, title, location and a join
// button for an online meeting), the next meeting's rows emphasised. Rows are keyed, so a
// refresh updates them in place: a row under the pointer or a join button with keyboard
// focus stays the same widget.

#include "panel_context.h"
#include "panel_texts.h"

#include <QHash>
#include <QUrl>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace pinnet {

class ElidedLabel;
class IconButton;
class ToneLabel;

class EventRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTimeWidth = 58;

    explicit EventRow(PanelContext &context, QWidget *parent = nullptr);

    void setEvent(const BriefEvent &event, bool isNext);
    const BriefEvent &event() const { return m_event; }
    bool isNext() const { return m_isNext; }

    ToneLabel *timeLabel() const { return m_time; }
    ElidedLabel *titleLabel() const { return m_title; }
    ElidedLabel *locationLabel() const { return m_location; } // hidden without a location
    IconButton *joinButton() const { return m_join; }         // null without a web link
    bool hasJoinButton() const;

Q_SIGNALS:
    void joinButtonChanged();

private:
    PanelContext &m_context;
    BriefEvent m_event;
    bool m_isNext = false;
    bool m_set = false;
    std::optional<QUrl> m_link;
    ToneLabel *m_time;
    ElidedLabel *m_title;
    ElidedLabel *m_location;
    IconButton *m_join = nullptr;
};

class EventsList : public QWidget
{
    Q_OBJECT
public:
    explicit EventsList(PanelContext &context, QWidget *parent = nullptr);

    void setBody(const EventsBody &body);

    // In the order shown.
    QList<EventRow *> rows() const;
    EventRow *row(const RowKey &key) const { return m_rows.value(key); }
    ToneLabel *emptyLabel() const { return m_empty; } // hidden while rows are shown
    ToneLabel *moreLabel() const { return m_more; }   // hidden unless rows were left out

private:
    void orderTabs();

    PanelContext &m_context;
    QVBoxLayout *m_layout;
    QHash<RowKey, EventRow *> m_rows;
    QList<RowKey> m_order;
    ToneLabel *m_empty;
    ToneLabel *m_more;
};

} // namespace pinnet
