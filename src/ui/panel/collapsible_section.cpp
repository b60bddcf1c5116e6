/*
 * Draws a section's header button and keeps the body below it in step with a stored collapsed
 * flag. A click only writes the flag; the settings' change signal then reaches follow(), which
 * updates the header, builds or releases the body and calls animate(), so a change made elsewhere
 * takes the same path. The body on show is m_body and one sliding shut is m_leaving; both are
 * QPointers, so deleting the widget also nulls the pointer. The accessible interface at the top
 * reports the header's state to screen readers and turns their actions into clicks.
 */
#include "collapsible_section.h"

#include "panel_style.h"
#include "symbol_view.h"
#include "tone_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace pinnet {

namespace {

// The badge: a number in a faint capsule, 5 px of room either side, 1 px above and below.
class BadgePill : public QLabel
{
public:
    using QLabel::QLabel;

    QSize sizeHint() const override
    {
        const QSize text = QLabel::sizeHint();
        // Text of 20 by 12 px gives a pill of 30 by 14. The centred alignment set by the header
        // splits the extra room evenly.
        return {text.width() + 10, text.height() + 2};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PanelStyle::badgeFill(palette()));
        const QRectF r = QRectF(rect());
        // A radius of half the height makes both ends full semicircles.
        painter.drawRoundedRect(r, r.height() / 2.0, r.height() / 2.0);
        // The painter must end before QLabel paints the number, because it opens its own painter
        // on the same widget.
        painter.end();
        QLabel::paintEvent(event);
    }
};

// A button's accessible interface that also says whether its section is expanded.
// QAccessibleWidget is its own action interface already.
class SectionHeaderAccessible : public QAccessibleWidget
{
public:
    explicit SectionHeaderAccessible(SectionHeader *header)
        : QAccessibleWidget(header, QAccessible::Button)
    {
    }

    // The cast holds because the factory below creates this interface for a SectionHeader only.
    SectionHeader *header() const { return static_cast<SectionHeader *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) return header()->title();
        if (t == QAccessible::Description) {
            // Badge "3" and summary "two left" are read as "3, two left"; a part that is not shown
            // is left out, along with its comma.
            QStringList parts;
            if (!header()->badgeText().isEmpty()) parts << header()->badgeText();
            if (!header()->summaryText().isEmpty()) parts << header()->summaryText();
            return parts.join(QStringLiteral(", "));
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = header()->isExpanded();
        s.collapsed = !header()->isExpanded();
        return s;
    }

    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }
    QString localizedActionDescription(const QString &name) const override
    {
        return header()->toolTip().isEmpty() ? name : header()->toolTip();
    }
    void doAction(const QString &name) override
    {
        // Both actions go through click(), so they emit clicked() and run the same toggle as the
        // mouse does.
        if (name == pressAction() || name == toggleAction())
            header()->click();
        else
            QAccessibleWidget::doAction(name);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

QAccessibleInterface *sectionHeaderFactory(const QString &className, QObject *object)
{
    // Qt passes the class name from the meta-object, namespace included, so renaming or moving the
    // class means changing this string too. Returning null lets Qt go on to other factories.
    if (className == QLatin1String("pinnet::SectionHeader") && object && object->isWidgetType())
        return new SectionHeaderAccessible(static_cast<SectionHeader *>(object));
    return nullptr;
}

} // namespace

SectionHeader::SectionHeader(const QString &title, const QString &symbol, QWidget *parent)
    : QAbstractButton(parent), m_title(title)
{
    // A function-local static is initialised once, so the factory is installed with the first
    // header and not again for later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&sectionHeaderFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(title); // also what a plain QAbstractButton reader would say

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(6);

    auto *icon = new SymbolView(symbol, Tone::secondary, 14, this);
    row->addWidget(icon);

    auto *titleLabel = new ToneLabel(title, Tone::secondary, this);
    titleLabel->setFont(PanelStyle::semibold(PanelStyle::small(font())));
    row->addWidget(titleLabel);

    m_badge = new BadgePill(this);
    QFont badgeFont = PanelStyle::verySmall(font());
    badgeFont.setWeight(QFont::Bold);
    m_badge->setFont(badgeFont);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->hide();
    row->addWidget(m_badge);

    row->addStretch(1);

    m_summaryLabel = new ToneLabel(Tone::secondary, this);
    m_summaryLabel->setFont(PanelStyle::small(font()));
    m_summaryLabel->hide();
    row->addWidget(m_summaryLabel);

    m_chevron = new SymbolView(QStringLiteral("chevron.down"), Tone::tertiary, 10, this);
    row->addWidget(m_chevron);

    // The row is one button: its children only draw.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Sets the first tool tip, and needs m_summaryLabel to exist already.
    refresh();
}

void SectionHeader::setExpanded(bool expanded)
{
    if (expanded == m_expanded) return;
    m_expanded = expanded;
    refresh();
    QAccessible::State changed;
    // In this event a set bit means that the state changed, not that it is now on, hence both are
    // true. The new values are read from state(), so m_expanded has to be updated before the event
    // is sent.
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void SectionHeader::setBadge(std::optional<qint64> badge)
{
    // No value, zero and negative numbers all hide the pill.
    if (badge && *badge > 0) {
        m_badge->setText(QString::number(*badge));
        m_badge->show();
    } else {
        m_badge->clear();
        m_badge->hide();
    }
}

void SectionHeader::setSummary(std::optional<QString> summary)
{
    m_summary = std::move(summary);
    refresh();
}

QString SectionHeader::badgeText() const
{
    // isHidden() tells whether the label itself was hidden, whereas isVisible() would also be
    // false whenever the panel is closed.
    return m_badge->isHidden() ? QString() : m_badge->text();
}

QString SectionHeader::summaryText() const
{
    return m_summaryLabel->isHidden() ? QString() : m_summaryLabel->text();
}

void SectionHeader::refresh()
{
    // m_summary is kept while the section is expanded, so the next collapse can show it again
    // without a new setSummary().
    const bool showSummary = !m_expanded && m_summary.has_value();
    m_summaryLabel->setText(showSummary ? *m_summary : QString());
    m_summaryLabel->setVisible(showSummary);
    setToolTip((m_expanded ? QStringLiteral("Collapse ") : QStringLiteral("Expand ")) + m_title);
}

QSize SectionHeader::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

void SectionHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Only the background is drawn here; the icon, labels and chevron are child widgets that paint
    // themselves on top.
    PanelStyle::paintRowBackground(painter, *this, m_hovered);
}

void SectionHeader::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void SectionHeader::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

CollapsibleSection::CollapsibleSection(Settings &settings, const SettingKey<bool> &key,
                                       const QString &title, const QString &symbol, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_key(key),
      m_header(new SectionHeader(title, symbol, this)), m_layout(new QVBoxLayout(this)),
      m_animation(new QVariantAnimation(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    m_layout->addWidget(m_header);

    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal t = value.toReal(); // 0 collapsed … 1 expanded
        // Halfway, at t = 0.5, the chevron stands at -45 degrees and a body with a 200 px hint is
        // capped at 100 px.
        m_header->chevron()->setRotation(-90.0 * (1.0 - t));
        // follow() clears m_body before a collapse is animated, so the leaving body is the one
        // that shrinks; during an expansion m_body is the one that grows.
        QWidget *moving = m_body ? m_body.data() : m_leaving.data();
        if (moving) moving->setMaximumHeight(qRound(moving->sizeHint().height() * t));
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        // finished() comes only when the animation reaches its end, not when stop() cuts it short,
        // so follow() and animate() also dispose of a leaving body themselves.
        if (m_leaving) {
            m_layout->removeWidget(m_leaving);
            delete m_leaving.data();
        }
        // Lifts the cap left by the last step, so the body can grow when its content does.
        if (m_body) m_body->setMaximumHeight(QWIDGETSIZE_MAX);
    });

    connect(m_header, &QAbstractButton::clicked, this, &CollapsibleSection::toggle);
    // Another panel, the settings file or another process may change the flag too.
    connect(&m_settings, &Settings::changed, this, [this](Setting changed) {
        if (changed == m_key.id) follow();
    });
    // The stored state is applied directly, without animation or collapsedChanged(). The body
    // follows once setBodyFactory() is called.
    const bool collapsed = isCollapsed();
    m_header->setExpanded(!collapsed);
    m_header->chevron()->setRotation(collapsed ? -90.0 : 0.0);
}

QString CollapsibleSection::title() const
{
    return m_header->title();
}

void CollapsibleSection::setBodyFactory(BodyFactory factory)
{
    m_factory = std::move(factory);
    // A body from the previous factory is deleted at once. If the section is expanded, its
    // successor is built before this method returns, so bodyCreated() must be connected beforehand
    // to catch it.
    if (m_body) {
        m_layout->removeWidget(m_body);
        delete m_body.data();
    }
    if (!isCollapsed()) buildBody();
}

void CollapsibleSection::setBadge(std::optional<qint64> badge)
{
    m_header->setBadge(badge);
}

void CollapsibleSection::setSummary(std::optional<QString> summary)
{
    m_header->setSummary(std::move(summary));
}

bool CollapsibleSection::isCollapsed() const
{
    // Read from the settings each time; the section keeps no copy. The header's isExpanded() is
    // the state last applied, which follow() compares with this one.
    return m_settings.value(m_key);
}

void CollapsibleSection::setCollapsed(bool collapsed)
{
    // An unchanged value is not written.
    if (collapsed == isCollapsed()) return;
    m_settings.setValue(m_key, collapsed); // announces the change, which follow() takes up
}

void CollapsibleSection::toggle()
{
    setCollapsed(!isCollapsed());
}

void CollapsibleSection::follow()
{
    const bool collapsed = isCollapsed();
    // The header already shows this state, so a repeated announcement neither rebuilds the body
    // nor restarts the animation.
    if (collapsed == !m_header->isExpanded()) return;
    m_header->setExpanded(!collapsed);
    if (collapsed) {
        if (m_leaving) delete m_leaving.data();
        // body() is null from here on, while the old widget stays in the layout until it has slid
        // shut.
        m_leaving = m_body;
        m_body = nullptr;
    } else {
        // Reopened while still sliding shut: the old body is dropped and a new one built, so the
        // layout never holds both.
        if (m_leaving) {
            m_layout->removeWidget(m_leaving);
            delete m_leaving.data();
        }
        buildBody();
    }
    animate(!collapsed);
    Q_EMIT collapsedChanged(collapsed);
}

void CollapsibleSection::buildBody()
{
    // Without a factory the section is just a header. An existing body is kept, so two calls in a
    // row build only one.
    if (!m_factory || m_body) return;
    m_body = m_factory(this);
    // A factory may return null; nothing is added then and bodyCreated() is not emitted.
    if (!m_body) return;
    m_layout->addWidget(m_body);
    // Makes a body built while the section is already on screen visible at once.
    m_body->show();
    Q_EMIT bodyCreated(m_body);
}

void CollapsibleSection::animate(bool expanding)
{
    m_animation->stop();
    // Off screen there is nothing to see: jump to the end (and run no timer).
    const bool animated =
        isVisible() && style()->styleHint(QStyle::SH_Widget_Animation_Duration, nullptr, this) > 0;
    if (!animated) {
        m_header->chevron()->setRotation(expanding ? 0.0 : -90.0);
        // Does by hand what the finished handler would do, as no animation runs here.
        if (m_leaving) {
            m_layout->removeWidget(m_leaving);
            delete m_leaving.data();
        }
        if (m_body) m_body->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    m_animation->setStartValue(expanding ? 0.0 : 1.0);
    m_animation->setEndValue(expanding ? 1.0 : 0.0);
    m_animation->start();
}

} // namespace pinnet
