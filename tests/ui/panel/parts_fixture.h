#pragma once

// What the tests of the panel's working parts share: a real AppState over a scripted server
// with the token in memory, a shared clock the test moves by hand, the context every view is
// handed, and gates that hold a request (or a pause) until the test lets it go.

#include "app/app_state.h"
#include "app/settings.h"
#include "app/ticker.h"
#include "service/pinnet_service.h"
#include "support/gate.h"
#include "support/memory_token_store.h"
#include "support/sandbox.h"
#include "support/test_server.h"
#include "ui/panel/panel_context.h"

#include <QAccessible>
#include <QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWidget>
#include <atomic>
#include <memory>

namespace pinnet::test {

class Release : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void fired();
};

// A Sleeper whose pauses end only when the test says so, each on its own.
class ManualSleeper
{
public:
    // Pauses still held end with the sleeper, so no coroutine is left waiting for ever.
    ~ManualSleeper()
    {
        while (!m_waits.isEmpty())
            release(0);
    }

    Sleeper sleeper()
    {
        return [this](std::chrono::milliseconds d) -> QCoro::Task<> {
            asked.append(d);
            auto *release = new Release;
            m_waits.append(release);
            co_await qCoro(release, &Release::fired);
            release->deleteLater();
        };
    }
    int waiting() const { return int(m_waits.size()); }
    void release(int index) { Q_EMIT m_waits.takeAt(index)->fired(); }

    QList<std::chrono::milliseconds> asked;

private:
    QList<Release *> m_waits;
};

inline QByteArray dayJson(double spendingGeneratedAt = 2)
{
    return R"({"date":"2024-05-01","generatedAt":1,"eventsToday":[],"chores":{"count":0,"top":[]},)"
           R"("habits":{"done":0,"total":0,"items":[]},"focus":{},"spending":{"mtd":10,)"
           R"("sameDayLastMonth":10,"top":[],"asOf":"08:00","stale":false,"generatedAt":)" +
           QByteArray::number(spendingGeneratedAt) + "}}";
}

class PartsFixture
{
public:
    static constexpr Instant kStart = 1'714'550'000.0;

    PartsFixture()
    {
        settings.setValue(Keys::endpointURL, server.url(QStringLiteral("/api/briefing")));
        // Requests wait at their gate; every action succeeds, every fetch returns a day.
        server.setResponder(
            [this](const TestServer::Request &r) -> std::optional<TestServer::Answer> {
                if (r.method == "POST") {
                    posts.pass();
                    if (failActions) return TestServer::Answer::json(422, R"({"error":"Nope"})");
                    return TestServer::Answer::json(200, R"({"ok":true})");
                }
                gets.pass();
                return TestServer::Answer::json(200, dayJson(++m_generation));
            });
    }

    ~PartsFixture()
    {
        posts.open(); // never leave a server thread waiting
        gets.open();
    }

    static AppState::Options quiet(Instant *now)
    {
        AppState::Options options;
        options.startAtOnce = false;
        options.sleeper = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        options.clock = [now] { return *now; };
        return options;
    }

    // The bodies of the actions posted so far, as JSON objects.
    QList<QJsonObject> actions() const
    {
        QList<QJsonObject> out;
        for (const TestServer::Request &r : server.requests()) {
            if (r.method == "POST") out.append(QJsonDocument::fromJson(r.body).object());
        }
        return out;
    }

    int fetches() const
    {
        int n = 0;
        for (const TestServer::Request &r : server.requests())
            n += r.method == "GET";
        return n;
    }

    // Every text a screen reader or a tool tip could give away, of `root` and all below it.
    static QStringList spokenTexts(QWidget *root)
    {
        QStringList out;
        QList<QWidget *> all = root->findChildren<QWidget *>();
        all.prepend(root);
        for (QWidget *w : all) {
            out << w->toolTip();
            if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w)) {
                out << a->text(QAccessible::Name) << a->text(QAccessible::Description)
                    << a->text(QAccessible::Value);
            }
        }
        out.removeAll(QString());
        return out;
    }

    Instant now = kStart;       // the current time
    Instant tickerNow = kStart; // what the shared clock reads at its next tick
    // Read on the server's threads: declared before the server, so they outlive it.
    Gate posts;
    Gate gets;
    std::atomic<bool> failActions{false};
    std::atomic<int> m_generation{1};
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("pinnet.conf"))};
    MemoryTokenStore tokens{QStringLiteral("parts-test-token")};
    PinnetService service{tokens, {[](std::chrono::milliseconds) -> QCoro::Task<> { co_return; }}};
    TestServer server;
    AppState state{AppState::Services{settings, tokens, service}, quiet(&now)};
    Ticker ticker{[this] { return tickerNow; }, std::chrono::hours(24)};
    PanelContext context{state, ticker, settings, [](const QUrl &) {}, [this] { return now; }};
};

} // namespace pinnet::test
