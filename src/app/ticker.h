#pragma once

#include "clock.h"

#include <QObject>
#include <QTimer>
#include <chrono>

namespace pinnet {

// The shared clock: `now` advances every 30 seconds, so all time-relative texts move
// together and two readers at the same moment see the same value.
class Ticker : public QObject
{
    Q_OBJECT
public:
    explicit Ticker(QObject *parent = nullptr);
    // Test seam: a clock of the test's own and a period.
    Ticker(Clock clock, std::chrono::milliseconds period, QObject *parent = nullptr);

    Instant now() const { return m_now; }
    void tick(); // reads the clock now (the timer calls this)
    std::chrono::milliseconds period() const { return m_timer.intervalAsDuration(); }

Q_SIGNALS:
    void nowChanged();

private:
    Clock m_clock;
    Instant m_now;
    QTimer m_timer;
};

} // namespace pinnet
