#pragma once

#include <QObject>

namespace pinnet {

// Tells when the machine has resumed from sleep.
class WakeMonitor : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~WakeMonitor() override = default;

Q_SIGNALS:
    void woke();
};

// systemd-logind's PrepareForSleep(false) on the system bus; silent where there is none.
class LogindWakeMonitor : public WakeMonitor
{
    Q_OBJECT
public:
    explicit LogindWakeMonitor(QObject *parent = nullptr);

private Q_SLOTS:
    void onPrepareForSleep(bool start);
};

} // namespace pinnet
