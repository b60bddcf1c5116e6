#include "ticker.h"

#include <utility>

namespace pinnet {

using namespace std::chrono_literals;

Ticker::Ticker(QObject *parent) : Ticker(&systemNow, 30s, parent) {}

Ticker::Ticker(Clock clock, std::chrono::milliseconds period, QObject *parent)
    : QObject(parent), m_clock(std::move(clock)), m_now(m_clock())
{
    // A member timer with this as context: it dies with the ticker, so no tick ever
    // reaches a destroyed one.
    connect(&m_timer, &QTimer::timeout, this, &Ticker::tick);
    m_timer.start(period);
}

void Ticker::tick()
{
    const Instant now = m_clock();
    if (now == m_now) return;
    m_now = now;
    Q_EMIT nowChanged();
}

} // namespace pinnet
