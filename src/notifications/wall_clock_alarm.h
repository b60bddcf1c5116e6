#pragma once

// A one-shot alarm at a wall-clock instant. Qt's timers count on the monotonic clock, which
// stands still while the machine sleeps, so a reminder armed with one before a suspend would
// come late by the length of the sleep; this fires by the wall clock instead and says when
// the wall clock was set (a time-zone trip, NTP correcting a wrong clock), so its owner can
// look at what is due again.

#include "model/briefing.h"

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace pinnet {

class WallClockAlarm : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~WallClockAlarm() override = default;

    // At most one arming: a later arm() replaces the earlier one. `at` is seconds since 1970;
    // a time already past fires at once.
    virtual void arm(Instant at) = 0;
    virtual void disarm() = 0;

    // The system's alarm: a timerfd on the real-time clock where there is one, else a Qt
    // timer (which runs late after a suspend unless the owner re-arms on wake).
    static std::unique_ptr<WallClockAlarm> create(QObject *parent = nullptr);

Q_SIGNALS:
    void fired();
    // The wall clock jumped; whatever was armed may now be early or late.
    void clockChanged();
};

#ifdef __linux__
// timerfd on CLOCK_REALTIME, absolute, cancelled when the clock is set: the kernel fires it
// on resume when its time passed during the sleep, and reports every jump of the clock as
// ECANCELED. No polling: the descriptor is readable only when there is something to say.
class TimerFdAlarm : public WallClockAlarm
{
    Q_OBJECT
public:
    explicit TimerFdAlarm(QObject *parent = nullptr);
    ~TimerFdAlarm() override;

    bool isValid() const { return m_fd >= 0; }
    void arm(Instant at) override;
    void disarm() override;

private:
    void onReadable();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};
#endif

} // namespace pinnet
