#include "settings_window.h"

#include "ui/menubar/icons.h"

#include <QEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace pinnet {

SettingsWindow::SettingsWindow(SettingsView::Services services, QWidget *parent)
    : QWidget(parent, Qt::Window), m_view(new SettingsView(std::move(services), this))
{
    setObjectName(QStringLiteral("settingsWindow"));
    // Qt adds the application's name on the desktop: "Settings — Pinnet".
    setWindowTitle(QStringLiteral("Settings"));
    setWindowIcon(Icons::appIcon());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    fitHeight();
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::present()
{
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

bool SettingsWindow::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // A status or hint that wraps onto more lines, or goes away: the window follows.
    if (event->type() == QEvent::LayoutRequest) fitHeight();
    return handled;
}

void SettingsWindow::fitHeight()
{
    // The wrapped texts are as tall as this width makes them; the size hint alone would
    // measure them at another width and cut them off.
    QLayout *box = layout();
    const int height =
        box->hasHeightForWidth() ? box->totalHeightForWidth(kWidth) : box->totalSizeHint().height();
    setFixedSize(kWidth, height);
}

void SettingsWindow::keyPressEvent(QKeyEvent *event)
{
    // As in a dialog: Escape closes. The fields do not use it, so it reaches us from them.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace pinnet
