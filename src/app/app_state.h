#pragma once

// The one observable application state: polls the server, keeps the last good briefing,
// runs the write actions and turns every failure into a message.

#include "briefing_sink.h"
#include "clock.h"
#include "load_state.h"
#include "service/pinnet_action.h"
#include "service/sleeper.h"
#include "wake_monitor.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <optional>

namespace pinnet {

class PinnetService;
class Settings;
class TokenStore;

class AppState : public QObject
{
    Q_OBJECT
public:
    // Longest poll interval honoured: the interval is max(min(refreshMinutes, 1440), 1)
    // minutes, so a stored 0 or negative value polls every minute and a huge one daily.
    static constexpr int kMaxRefreshMinutes = 24 * 60;

    // What the state works through; each must outlive it.
    struct Services
    {
        Settings &settings;
        TokenStore &tokens;
        PinnetService &service;
    };

    struct Options
    {
        WakeMonitor *wake = nullptr; // null: systemd-logind's; owned by the caller otherwise
        Sleeper sleeper;             // empty: real timers
        Clock clock;                 // empty: the system clock (lastUpdated)
        bool startAtOnce = true;     // construction starts polling and observes wake
        std::chrono::milliseconds minute{60000}; // test seam: the length of a poll minute
    };

    explicit AppState(Services services, QObject *parent = nullptr);
    AppState(Services services, Options options, QObject *parent = nullptr);
    ~AppState() override;

    const LoadState &state() const { return m_state; }
    const std::optional<Briefing> &lastGood() const { return m_lastGood; }
    std::optional<Instant> lastUpdated() const { return m_lastUpdated; }
    const QSet<QString> &pending() const { return m_pending; }
    std::optional<QString> actionError() const { return m_actionError; }

    // Persisted: read and written straight through the settings store.
    QString endpointURL() const;
    void setEndpointURL(const QString &url);
    int refreshMinutes() const;
    void setRefreshMinutes(int minutes);

    QCoro::Task<bool> isConfigured() const;
    std::optional<QUrl> dashboardURL() const;
    static std::optional<QUrl> dashboardURL(const QString &endpoint);

    // The poll interval startPolling() uses, in milliseconds.
    qint64 pollIntervalMs() const;
    bool isPolling() const { return m_timer.isActive(); }
    const QTimer &pollTimer() const { return m_timer; }

    void setBriefingSink(BriefingSink *sink) { m_sink = sink; }

    // Refreshes now and restarts the poll timer with the current refreshMinutes.
    void startPolling();
    // The coroutines below never throw and are safe to outlive this object (they stop
    // touching it once it is gone). Start one nobody awaits with detail::startDetached
    // (app/detached.h).
    QCoro::Task<> refresh();
    // key: "habit:<id>", "chore:<id>", "capture" or "spending". False when the key is
    // already in flight or the action failed (actionError says why).
    QCoro::Task<bool> perform(PinnetAction action, QString key);
    QCoro::Task<bool> capture(QString text); // false for blank text, nothing sent
    QCoro::Task<> refreshSpending();

Q_SIGNALS:
    void stateChanged();
    void lastGoodChanged();
    void lastUpdatedChanged();
    void pendingChanged();
    void actionErrorChanged();
    // Any of the above.
    void changed();

private:
    void observeWake(WakeMonitor *wake);
    QCoro::Task<> awaitFreshSpending(std::optional<double> before);
    void setState(LoadState state);
    void insertPending(const QString &key);
    void removePending(const QString &key);
    void setActionError(std::optional<QString> error);

    LoadState m_state = LoadState::idle();
    std::optional<Briefing> m_lastGood;
    std::optional<Instant> m_lastUpdated;
    QSet<QString> m_pending;
    std::optional<QString> m_actionError;
    QTimer m_timer;
    QPointer<WakeMonitor> m_wake;
    WakeMonitor *m_ownedWake = nullptr;
    BriefingSink *m_sink = nullptr;
    Settings &m_settings;
    TokenStore &m_tokens;
    PinnetService &m_service;
    Sleeper m_sleep;
    Clock m_clock;
    std::chrono::milliseconds m_minute{60000};
};

} // namespace pinnet
