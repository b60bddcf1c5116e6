#include "wall_clock_alarm.h"

#include "app/clock.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>

#ifdef __linux__
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace pinnet {

namespace {

// Where there is no timerfd: a monotonic timer. Late after a suspend; the notification
// centre re-arms on every wake, which puts it right again.
class QtTimerAlarm : public WallClockAlarm
{
public:
    explicit QtTimerAlarm(QObject *parent) : WallClockAlarm(parent)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &WallClockAlarm::fired);
    }

    void arm(Instant at) override
    {
        const double ms = std::max(0.0, std::ceil((at - systemNow()) * 1000.0));
        // QTimer takes an int of milliseconds: a far reminder is re-armed when the timer
        // runs out early, which the owner sees as "nothing due yet".
        m_timer.start(static_cast<int>(std::min(ms, 24.0 * 3600 * 1000)));
    }
    void disarm() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<WallClockAlarm> WallClockAlarm::create(QObject *parent)
{
#ifdef __linux__
    auto alarm = std::make_unique<TimerFdAlarm>(parent);
    if (alarm->isValid()) return alarm;
#endif
    return std::make_unique<QtTimerAlarm>(parent);
}

#ifdef __linux__

TimerFdAlarm::TimerFdAlarm(QObject *parent) : WallClockAlarm(parent)
{
    m_fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd < 0) return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TimerFdAlarm::onReadable);
}

TimerFdAlarm::~TimerFdAlarm()
{
    if (m_fd >= 0) {
        delete m_notifier;
        ::close(m_fd);
    }
}

void TimerFdAlarm::arm(Instant at)
{
    if (m_fd < 0) return;
    itimerspec spec{};
    const double seconds = std::floor(at);
    spec.it_value.tv_sec = static_cast<time_t>(std::max(0.0, seconds));
    spec.it_value.tv_nsec = std::clamp<long>(std::lround((at - seconds) * 1e9), 0, 999'999'999);
    // All zeros would disarm; a time long past just fires at once.
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
    // ECANCELED here only reports a clock change since the last read; the new time is set
    // all the same, and it was worked out from the clock as it is now.
    timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
}

void TimerFdAlarm::disarm()
{
    if (m_fd < 0) return;
    const itimerspec off{};
    timerfd_settime(m_fd, 0, &off, nullptr);
}

void TimerFdAlarm::onReadable()
{
    quint64 expirations = 0;
    const ssize_t n = ::read(m_fd, &expirations, sizeof expirations);
    if (n == static_cast<ssize_t>(sizeof expirations))
        Q_EMIT fired();
    else if (n < 0 && errno == ECANCELED)
        Q_EMIT clockChanged();
    // EAGAIN: a change already read, or disarmed between the wake-up and the read.
}

#endif

} // namespace pinnet
