#include "app_state.h"

#include "detached.h"
#include "model/links.h"
#include "service/pinnet_service.h"
#include "service/token_store.h"
#include "settings.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace pinnet {

using namespace std::chrono_literals;

namespace {

const QString kNotConfigured = QStringLiteral("Not configured \u2014 open Settings");
const QString kSpendingRecent = QStringLiteral("Spending was refreshed recently");
const QString kSpendingKey = QStringLiteral("spending");
const QString kCaptureKey = QStringLiteral("capture");

// Either the call's value or the message to show for its failure: a PinnetError's own
// text, or for anything else thrown, what it says of itself.
template <typename T> struct Outcome
{
    std::optional<T> value;
    QString error;
};

template <typename T> QCoro::Task<Outcome<T>> settle(QCoro::Task<Result<T>> call)
{
    Outcome<T> out;
    try {
        Result<T> result = co_await call;
        if (result.ok())
            out.value = std::move(result.value());
        else
            out.error = result.error().errorDescription();
    } catch (const std::exception &e) {
        out.error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        out.error = QStringLiteral("Unknown error");
    }
    co_return out;
}

} // namespace

AppState::AppState(Services services, QObject *parent) : AppState(services, Options{}, parent) {}

AppState::AppState(Services services, Options options, QObject *parent)
    : QObject(parent), m_settings(services.settings), m_tokens(services.tokens),
      m_service(services.service),
      m_sleep(options.sleeper ? std::move(options.sleeper) : realSleeper()),
      m_clock(options.clock ? std::move(options.clock) : Clock(&systemNow)),
      m_minute(options.minute)
{
    m_timer.setSingleShot(false);
    // No tolerance: a poll every few minutes costs nothing to time exactly.
    m_timer.setTimerType(Qt::PreciseTimer);
    // The timer is a member and `this` the context: a tick can never reach a dead state.
    connect(&m_timer, &QTimer::timeout, this, [this] { detail::startDetached(refresh()); });
    if (options.startAtOnce) {
        startPolling();
        observeWake(options.wake);
    }
}

AppState::~AppState()
{
    m_timer.stop();
}

QString AppState::endpointURL() const
{
    return m_settings.value(Keys::endpointURL);
}

void AppState::setEndpointURL(const QString &url)
{
    m_settings.setValue(Keys::endpointURL, url);
}

int AppState::refreshMinutes() const
{
    return m_settings.value(Keys::refreshMinutes);
}

void AppState::setRefreshMinutes(int minutes)
{
    m_settings.setValue(Keys::refreshMinutes, minutes);
}

QCoro::Task<bool> AppState::isConfigured() const
{
    // Read before the await: nothing of `this` is touched afterwards.
    if (endpointURL().trimmed().isEmpty()) co_return false;
    try {
        auto lookup = m_tokens.getToken();
        const std::optional<QString> token = co_await lookup;
        co_return token.has_value();
    } catch (...) {
        co_return false; // an unreadable keyring is no token
    }
}

std::optional<QUrl> AppState::dashboardURL() const
{
    return dashboardURL(endpointURL());
}

std::optional<QUrl> AppState::dashboardURL(const QString &endpoint)
{
    // Opened in the browser: nothing but the web's own schemes.
    const std::optional<QUrl> url = webLink(endpoint.trimmed());
    if (!url) return std::nullopt;
    return url->adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

qint64 AppState::pollIntervalMs() const
{
    const qint64 minutes = std::clamp(refreshMinutes(), 1, kMaxRefreshMinutes);
    return minutes * m_minute.count();
}

void AppState::startPolling()
{
    m_timer.stop();
    detail::startDetached(refresh());
    m_timer.start(std::chrono::milliseconds(pollIntervalMs()));
}

void AppState::observeWake(WakeMonitor *wake)
{
    if (!wake) {
        m_ownedWake = new LogindWakeMonitor(this);
        wake = m_ownedWake;
    }
    m_wake = wake;
    // `this` as context: the connection goes with whichever of the two dies first.
    connect(wake, &WakeMonitor::woke, this, &AppState::startPolling);
}

QCoro::Task<> AppState::refresh()
{
    QPointer<AppState> self(this);
    const bool configured = co_await isConfigured();
    if (!self) co_return;
    if (!configured) {
        setState(LoadState::failed(kNotConfigured));
        co_return;
    }
    if (!m_lastGood)
        setState(LoadState::loading()); // only before the first briefing: no flicker later

    Outcome<Briefing> fetched = co_await settle(m_service.fetchBriefing(endpointURL()));
    if (!self) co_return;
    if (!fetched.value) {
        // lastGood and lastUpdated stay: the panel keeps showing the last success.
        setState(LoadState::failed(fetched.error));
        co_return;
    }
    // Each refresh writes when it completes, so of overlapping ones the last to finish wins.
    const Briefing &briefing = *fetched.value;
    if (m_lastGood != briefing) {
        m_lastGood = briefing;
        Q_EMIT lastGoodChanged();
        Q_EMIT changed();
    }
    const Instant now = m_clock();
    if (m_lastUpdated != now) {
        m_lastUpdated = now;
        Q_EMIT lastUpdatedChanged();
        Q_EMIT changed();
    }
    setState(LoadState::loaded(briefing));
    if (m_sink) m_sink->scheduleUpcoming(briefing);
}

QCoro::Task<bool> AppState::perform(PinnetAction action, QString key)
{
    if (m_pending.contains(key)) co_return false; // a double click sends once
    QPointer<AppState> self(this);
    insertPending(key);
    setActionError(std::nullopt);

    Outcome<ActionResult> done =
        co_await settle(m_service.perform(std::move(action), endpointURL()));
    if (!self) co_return done.value.has_value();
    if (!done.value) {
        setActionError(done.error);
        removePending(key);
        co_return false;
    }
    // The reply's ok/queued/reason are not consulted: any 2xx is success. The row stays
    // busy until the briefing that shows the change is in.
    co_await refresh();
    if (!self) co_return true;
    removePending(key);
    co_return true;
}

QCoro::Task<bool> AppState::capture(QString text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) co_return false;
    co_return co_await perform(PinnetAction::capture(trimmed), kCaptureKey);
}

QCoro::Task<> AppState::refreshSpending()
{
    if (m_pending.contains(kSpendingKey)) co_return;
    QPointer<AppState> self(this);
    insertPending(kSpendingKey);
    setActionError(std::nullopt);

    std::optional<double> before;
    if (m_lastGood && m_lastGood->spending) before = m_lastGood->spending->generatedAt;

    Outcome<ActionResult> done =
        co_await settle(m_service.perform(PinnetAction::spendingRefresh(), endpointURL()));
    if (!self) co_return;
    if (!done.value) {
        setActionError(done.error);
        removePending(kSpendingKey);
        co_return;
    }
    if (done.value->queued.has_value() && !*done.value->queued) {
        // Declined (rate limit on the server's side): say why, do not wait.
        setActionError(done.value->reason.value_or(kSpendingRecent));
    } else {
        co_await awaitFreshSpending(before);
        if (!self) co_return;
    }
    removePending(kSpendingKey);
}

QCoro::Task<> AppState::awaitFreshSpending(std::optional<double> before)
{
    QPointer<AppState> self(this);
    // A copy in this frame: the pause must not lean on a member of an object that may
    // be destroyed while it sleeps.
    const Sleeper sleep = m_sleep;
    std::chrono::milliseconds delay = 3s;
    for (int attempt = 0; attempt < 8;) {
        try {
            co_await sleep(delay);
        } catch (...) {
            // An interrupted pause only shortens the wait.
        }
        if (!self) co_return;
        co_await refresh();
        if (!self) co_return;
        if (m_lastGood && m_lastGood->spending &&
            (!before || m_lastGood->spending->generatedAt != *before))
            co_return; // fresh figures are in
        ++attempt;
        delay = std::min<std::chrono::milliseconds>(delay * 2, 10s);
    }
    // Giving up is silent: the figures on show are still the server's latest.
}

void AppState::setState(LoadState state)
{
    if (m_state == state) return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
    Q_EMIT changed();
}

void AppState::insertPending(const QString &key)
{
    if (m_pending.contains(key)) return;
    m_pending.insert(key);
    Q_EMIT pendingChanged();
    Q_EMIT changed();
}

void AppState::removePending(const QString &key)
{
    if (!m_pending.remove(key)) return;
    Q_EMIT pendingChanged();
    Q_EMIT changed();
}

void AppState::setActionError(std::optional<QString> error)
{
    if (m_actionError == error) return;
    m_actionError = std::move(error);
    Q_EMIT actionErrorChanged();
    Q_EMIT changed();
}

} // namespace pinnet
