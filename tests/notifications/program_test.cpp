// The pinnet program as wired by its shell, with a notification server of our own: it asks
// the server at launch, before any briefing is in, and a meeting of a fetched briefing comes
// back as a reminder on the real clock. The one test here that waits for real time (about
// two seconds, for a meeting planned to start 5 min 2 s after it is served).

#include "service/keychain_service.h"
#include "support/coro_wait.h"
#include "support/fake_notification_server.h"
#include "support/sandbox.h"
#include "support/test_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cmath>
#include <thread>

using namespace pinnet;
using test::FakeNotificationServer;
using test::TestServer;
using namespace std::chrono_literals;

namespace {

// A day with one meeting starting `startIn` seconds after this moment, in whole seconds.
QByteArray briefingStartingIn(double startIn)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const auto iso = [&](double in) {
        return QDateTime::fromSecsSinceEpoch(now + qint64(std::ceil(in)), Qt::UTC)
            .toString(Qt::ISODate);
    };
    const QJsonObject review{
        {"title", "Design review"},   {"start", iso(startIn)},
        {"end", iso(startIn + 1800)}, {"allDay", false},
        {"location", "Room 4"},       {"meetingUrl", "https://meet.example.org/review"}};
    const QJsonObject doc{
        {"date", "2026-12-18"},
        {"generatedAt", 1},
        {"eventsToday", QJsonArray{review}},
        {"chores", QJsonObject{{"count", 0}, {"top", QJsonArray{}}}},
        {"habits", QJsonObject{{"done", 0}, {"total", 0}, {"items", QJsonArray{}}}},
        {"focus", QJsonObject{}},
    };
    return QJsonDocument(doc).toJson(QJsonDocument::Compact);
}

} // namespace

class ProgramTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void remindsOfAFetchedMeeting()
    {
        QVERIFY(test::wait(KeychainService::shared().setToken(QStringLiteral("program-token"))));
        QTemporaryDir config;
        TestServer endpoint;
        {
            QSettings conf(config.filePath("pinnet/pinnet.conf"), QSettings::IniFormat);
            conf.setValue("endpointURL", endpoint.url("/api/briefing"));
        }
        FakeNotificationServer notifications;
        QVERIFY(notifications.start());

        // The first fetch is held until the launch's question has reached the server.
        std::atomic<bool> release{false};
        endpoint.setResponder(
            [&](const TestServer::Request &) -> std::optional<TestServer::Answer> {
                while (!release)
                    std::this_thread::sleep_for(5ms);
                return TestServer::Answer::json(200, briefingStartingIn(5 * 60 + 2));
            });

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config.path());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(PINNET_BINARY), {});
        QVERIFY(program.waitForStarted());
        const auto stop = qScopeGuard([&] {
            release = true;
            program.terminate();
            if (!program.waitForFinished(5000)) program.kill();
            test::wait(KeychainService::shared().deleteToken());
        });

        QTRY_COMPARE_WITH_TIMEOUT(notifications.count("GetServerInformation"), 1, 10000);
        QVERIFY(notifications.notifications.isEmpty());
        release = true;

        QTRY_COMPARE_WITH_TIMEOUT(notifications.notifications.size(), 1, 15000);
        const auto &shown = notifications.notifications.constFirst();
        QCOMPARE(shown.appName, QStringLiteral("Pinnet"));
        QCOMPARE(shown.summary, QStringLiteral("Design review"));
        QCOMPARE(shown.body, QStringLiteral("Starts in 5 min \u00B7 Room 4"));
        QVERIFY(shown.actions.contains(QStringLiteral("join")));
    }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "program_test.moc"
