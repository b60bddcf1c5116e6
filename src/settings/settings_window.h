#pragma once

// The settings window: a normal top-level window around the settings form, 420 px wide.
// Created once, on first use; closing it only hides it (the program keeps running) and
// opening it again brings the same window forward.

#include "settings_view.h"

#include <QWidget>

namespace pinnet {

class SettingsWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 420;

    explicit SettingsWindow(SettingsView::Services services, QWidget *parent = nullptr);
    ~SettingsWindow() override;

    SettingsView &view() const { return *m_view; }

    // Shows the window, or brings it forward when it is already open.
    void present();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void fitHeight();

    SettingsView *m_view;
};

} // namespace pinnet
