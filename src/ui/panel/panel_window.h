#pragma once

// The drop-down panel's window: a frameless top-level titled "Pinnet" holding the panel's
// content, placed next to the tray item where the platform lets a program place its window.
// A real window rather than a popup, so screen readers see it. It takes the keyboard when it
// opens and closes on Escape, on a second click of the tray item, or when it loses focus.

#include "app/clock.h"
#include "panel_context.h"

#include <QPoint>
#include <QWidget>
#include <optional>

namespace pinnet {

class MenuBarView;

class PanelWindow : public QWidget
{
    Q_OBJECT
public:
    // A click on the tray item takes the focus from the open panel (which closes) before
    // the item reports the click: a toggle this soon after is that same click.
    static constexpr double kReopenGuardSeconds = 0.4;

    struct Options
    {
        Clock clock; // a steady clock in seconds for the guard; empty: the process's own
    };

    explicit PanelWindow(PanelContext &context, QWidget *parent = nullptr);
    PanelWindow(PanelContext &context, Options options, QWidget *parent = nullptr);
    ~PanelWindow() override;

    MenuBarView *view() const { return m_view; }
    bool isOpen() const { return isVisible(); }

    // The tray item was clicked (at a point in device pixels, or a null point when unknown).
    void toggle(QPoint at = {});
    // Opens (or brings forward) the panel: the menu's "Open Pinnet", a second launch.
    void open(QPoint at = {});
    // Closes the panel.
    void dismiss();

    // Where the panel would open now for a click at `at`.
    QPoint placeFor(QPoint at) const;

Q_SIGNALS:
    void settingsRequested();
    void quitRequested();

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fit();

    PanelContext &m_context;
    Clock m_clock;
    MenuBarView *m_view;
    std::optional<double> m_closedByFocusLossAt;
    bool m_dismissing = false;
};

} // namespace pinnet
