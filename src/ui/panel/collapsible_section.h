#pragma once

// A section of the panel: one header row that is a single flat button (icon, title, a count
// badge when above zero, the summary while collapsed, a chevron), and below it the body,
// which exists only while the section is expanded. Whether it is collapsed is a persisted
// setting of its own key, so it survives closing the panel and restarting.

#include "app/settings.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVariantAnimation;
class QVBoxLayout;

namespace pinnet {

class SymbolView;
class ToneLabel;

// The header row. A button so a screen reader can press it; it reports its title as its
// name and whether the section is expanded.
class SectionHeader : public QAbstractButton
{
    Q_OBJECT
public:
    SectionHeader(const QString &title, const QString &symbol, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    void setBadge(std::optional<qint64> badge);
    void setSummary(std::optional<QString> summary);

    // What the header shows now (for tests and the accessible description).
    QString badgeText() const;   // empty when no pill is shown
    QString summaryText() const; // empty when no summary is shown
    SymbolView *chevron() const { return m_chevron; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void refresh();

    QString m_title;
    bool m_expanded = true;
    bool m_hovered = false;
    std::optional<QString> m_summary;
    QLabel *m_badge;
    ToneLabel *m_summaryLabel;
    SymbolView *m_chevron;
};

class CollapsibleSection : public QWidget
{
    Q_OBJECT
public:
    using BodyFactory = std::function<QWidget *(QWidget *parent)>;

    CollapsibleSection(Settings &settings, const SettingKey<bool> &key, const QString &title,
                       const QString &symbol, QWidget *parent = nullptr);

    QString title() const;
    SectionHeader *header() const { return m_header; }

    // Called to build the body each time the section is expanded (and at once if it is);
    // never while collapsed.
    void setBodyFactory(BodyFactory factory);
    // The body on show; null while collapsed.
    QWidget *body() const { return m_body; }

    void setBadge(std::optional<qint64> badge);
    void setSummary(std::optional<QString> summary);

    bool isCollapsed() const;
    // Persists the flag; the header's click calls this with the negation.
    void setCollapsed(bool collapsed);
    void toggle();

    // The length of the expand/collapse animation.
    static constexpr int kAnimationMs = 150;

Q_SIGNALS:
    void collapsedChanged(bool collapsed);
    // A new body was built (the owner may fill it).
    void bodyCreated(QWidget *body);

private:
    void follow(); // brings header and body in line with the stored flag
    void buildBody();
    void animate(bool expanding);

    Settings &m_settings;
    SettingKey<bool> m_key;
    SectionHeader *m_header;
    QVBoxLayout *m_layout;
    BodyFactory m_factory;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_leaving; // a body sliding shut, deleted when its animation ends
    QVariantAnimation *m_animation;
};

} // namespace pinnet
