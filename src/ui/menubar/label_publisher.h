#pragma once

// The label for status bars that run a command (pinnet-bar): one object on the session bus,
// beside the program's name com.pinnet.app, so that no bar has to speak the tray protocol.
//
//   object     /com/pinnet/app/Label
//   interface  com.pinnet.app.Label
//   properties Text, ToolTip, Mode, IconName (strings, read-only; see LabelView)
//   signal     org.freedesktop.DBus.Properties.PropertiesChanged with all four, on every change
//              and once when the object appears

#include "label_view.h"

#include <QDBusConnection>
#include <QObject>

namespace pinnet {

class TrayController;

class LabelPublisher : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kObjectPath = "/com/pinnet/app/Label";
    static constexpr const char *kInterface = "com.pinnet.app.Label";

    // Follows `tray` (which must outlive this) and exports the object on `bus`.
    LabelPublisher(TrayController &tray, QDBusConnection bus, QObject *parent = nullptr);
    ~LabelPublisher() override;

    bool isExported() const { return m_exported; }
    const LabelView &view() const;

private:
    void announce();

    TrayController &m_tray;
    QDBusConnection m_bus;
    bool m_exported = false;
};

} // namespace pinnet
