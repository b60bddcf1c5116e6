#include "panel_window.h"

#include "menu_bar_view.h"
#include "panel_placement.h"
#include "panel_style.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace pinnet {

namespace {

Instant steadySeconds()
{
    static QElapsedTimer since = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(since.nsecsElapsed()) / 1e9;
}

// A plain top-level widget reads to a screen reader as a nameless "filler"; the panel is a
// window, named by its title.
QAccessibleInterface *panelWindowFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("pinnet::PanelWindow") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

PanelWindow::PanelWindow(PanelContext &context, QWidget *parent)
    : PanelWindow(context, Options{}, parent)
{
}

PanelWindow::PanelWindow(PanelContext &context, Options options, QWidget *parent)
    // A tool window: no task-bar entry, and floated, not tiled, by tiling window managers.
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_context(context),
      m_clock(options.clock ? std::move(options.clock) : Clock(&steadySeconds)),
      m_view(new MenuBarView(context, this))
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&panelWindowFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setWindowTitle(QStringLiteral("Pinnet"));
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(1, 1, 1, 1); // room for the hairline around the window
    frame->setSpacing(0);
    frame->addWidget(m_view);

    connect(m_view, &MenuBarView::settingsRequested, this, &PanelWindow::settingsRequested);
    connect(m_view, &MenuBarView::quitRequested, this, &PanelWindow::quitRequested);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &PanelWindow::dismiss);
    auto *settings = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    connect(settings, &QShortcut::activated, this, &PanelWindow::settingsRequested);
    fit();
}

PanelWindow::~PanelWindow() = default;

void PanelWindow::toggle(QPoint at)
{
    if (isOpen()) {
        dismiss();
        return;
    }
    if (m_closedByFocusLossAt && m_clock() - *m_closedByFocusLossAt < kReopenGuardSeconds) {
        // The click that took the focus away: it closed the panel already, once.
        m_closedByFocusLossAt.reset();
        return;
    }
    open(at);
}

void PanelWindow::open(QPoint at)
{
    m_closedByFocusLossAt.reset();
    if (!isOpen()) {
        m_view->rebuild();
        fit();
        move(placeFor(at));
        show();
        // Rows built while the window was hidden count in its layouts only once shown: measure
        // again now, still before the first frame reaches the screen (on Wayland the
        // compositor places a window by its first size; a later growth would run off the
        // bottom of the screen).
        const QSize estimated = size();
        fit();
        if (size() != estimated) move(placeFor(at));
    }
    raise();
    activateWindow();
    m_view->setFocus(Qt::ActiveWindowFocusReason);
}

void PanelWindow::dismiss()
{
    // Hiding an active window deactivates it on the way (on X11 before it counts as hidden):
    // that is no loss of focus.
    m_dismissing = true;
    hide();
    m_dismissing = false;
}

QPoint PanelWindow::placeFor(QPoint at) const
{
    QList<ScreenArea> screens;
    const QList<QScreen *> all = QGuiApplication::screens();
    for (QScreen *screen : all)
        screens << ScreenArea{screen->geometry(), screen->availableGeometry(),
                              screen->devicePixelRatio()};
    const qsizetype primary = all.indexOf(QGuiApplication::primaryScreen());
    return panelPosition(screens, primary, at.isNull() ? std::nullopt : std::optional(at), size());
}

bool PanelWindow::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // The height follows the content (a section opening, a banner appearing).
    if (event->type() == QEvent::LayoutRequest) fit();
    return handled;
}

void PanelWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || isActiveWindow() || !isVisible() ||
        m_dismissing)
        return;
    // A menu of the panel's own (a text field's) keeps it open.
    if (QApplication::activePopupWidget()) return;
    m_closedByFocusLossAt = m_clock();
    hide();
}

void PanelWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(PanelStyle::divider(palette()));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void PanelWindow::fit()
{
    QLayout *frame = layout();
    frame->activate();
    const int width = MenuBarView::kWidth + 2;
    const int height = frame->hasHeightForWidth() ? frame->totalHeightForWidth(width)
                                                  : frame->totalSizeHint().height();
    if (size() != QSize(width, height)) setFixedSize(width, height);
}

} // namespace pinnet
