// pinnet-bar against the running pinnet over the sandbox's session bus: the lines it prints
// while Pinnet is absent, starts, changes its label, quits and starts again, and --once.

#include "service/keychain_service.h"
#include "support/coro_wait.h"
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
#include <thread>

using namespace pinnet;
using test::TestServer;
using namespace std::chrono_literals;

namespace {

// Qt::ISODate drops the milliseconds and ends a UTC time in Z, so the result can lie up to a
// second early: iso(740) at 10:00:00.900 gives 10:12:20Z.
QString iso(double secondsFromNow)
{
    return QDateTime::currentDateTimeUtc()
        .addMSecs(qint64(secondsFromNow * 1000))
        .toString(Qt::ISODate);
}

// One half-hour meeting starting startIn seconds from now, plus fixed figures that the test looks
// for later: 3 of 5 habits becomes "3/5", a share of 0.42 becomes "42%", and the spending of
// 4321.5 must not turn up in the tool tip.
QByteArray briefing(const QString &title, double startIn)
{
    const QJsonObject meeting{
        {"title", title}, {"start", iso(startIn)}, {"end", iso(startIn + 1800)}, {"allDay", false}};
    const QJsonObject doc{
        {"date", "2026-12-18"},
        {"generatedAt", 1},
        {"eventsToday", QJsonArray{meeting}},
        {"chores", QJsonObject{{"count", 4}, {"top", QJsonArray{}}}},
        {"habits", QJsonObject{{"done", 3}, {"total", 5}, {"items", QJsonArray{}}}},
        {"focus", QJsonObject{{"productiveShare", 0.42}}},
        {"spending", QJsonObject{{"mtd", 4321.5},
                                 {"sameDayLastMonth", 3000},
                                 {"top", QJsonArray{}},
                                 {"asOf", "today"},
                                 {"generatedAt", 1},
                                 {"stale", false}}},
    };
    return QJsonDocument(doc).toJson(QJsonDocument::Compact);
}

const QJsonObject kStopped{
    {"text", ""}, {"tooltip", "Pinnet is not running"}, {"class", "stopped"}, {"alt", ""}};

} // namespace

// Two programs run side by side: m_pinnet, which fetches briefings from m_server, and m_bar, which
// follows it and prints label lines. The lines collect in m_lines through a signal handler and are
// taken one at a time by nextLine(). There is a single test slot because every step starts from
// the state the previous one left in both processes.
class BarProgramTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void followsPinnet();

private:
    void startPinnet();
    void stopPinnet();
    void setAmbient(const QString &raw);
    // Waits for the follower's next line and returns it as an object.
    QJsonObject nextLine();
    static QByteArray once(const QStringList &arguments);

    QTemporaryDir m_config;
    TestServer m_server;
    QProcess m_pinnet;
    QProcess m_bar;
    // Lines are appended and never removed, and m_read is the index of the next one to hand out. A
    // line that arrives before the test asks for it is therefore kept, and the whole history is
    // there for the check on repeats at the end.
    QList<QByteArray> m_lines;
    qsizetype m_read = 0;
    // m_holdNext asks the responder to hold one request, and m_held says that it is doing so. The
    // responder sleeps while the test carries on, so both flags are shared between threads and
    // have to be atomic.
    std::atomic<bool> m_holdNext{true};
    std::atomic<bool> m_held{false};
};

void BarProgramTest::initTestCase()
{
    // The token has to be stored before Pinnet starts, and cleanupTestCase() deletes it again.
    QVERIFY(test::wait(KeychainService::shared().setToken(QStringLiteral("bar-test-token"))));
    // The path continues the directory that startPinnet() passes as XDG_CONFIG_HOME, so Pinnet
    // reads this file and not the user's own settings.
    QSettings conf(m_config.filePath("pinnet/pinnet.conf"), QSettings::IniFormat);
    conf.setValue("endpointURL", m_server.url("/api/briefing"));
    conf.setValue("menuBarAmbient", "habits");
    // Another process reads the file, so it must be on disk before that process starts.
    conf.sync();

    // The first fetch is held until the follower has shown the loading state.
    m_server.setResponder([this](const TestServer::Request &) -> std::optional<TestServer::Answer> {
        // exchange() returns the old value, so the first request gets true and goes on to wait,
        // while later ones get false and return at once. With nullopt the default answer set below
        // is served.
        if (!m_holdNext.exchange(false)) return std::nullopt;
        m_held = true;
        while (m_held)
            std::this_thread::sleep_for(5ms);
        return std::nullopt;
    });
    m_server.setDefault(TestServer::Answer::json(200, briefing("Quarterly planning", 2 * 3600)));

    connect(&m_bar, &QProcess::readyReadStandardOutput, this, [this] {
        // A chunk may end in the middle of a line. The unfinished part stays in the process's
        // buffer until its line break has arrived.
        while (m_bar.canReadLine())
            m_lines.append(m_bar.readLine());
    });
    // Messages on standard error stay apart, so they can't end up among the label lines.
    m_bar.setProcessChannelMode(QProcess::SeparateChannels);
    m_bar.setReadChannel(QProcess::StandardOutput);
}

void BarProgramTest::cleanupTestCase()
{
    // A test that failed early may have left the responder in its waiting loop, so it is released
    // before anything is shut down.
    m_held = false;
    stopPinnet();
    // The follower runs on when Pinnet goes away, so it has to be ended explicitly.
    m_bar.kill();
    m_bar.waitForFinished(5000);
    test::wait(KeychainService::shared().deleteToken());
}

void BarProgramTest::startPinnet()
{
    // The environment is copied and just the config directory replaced, because Pinnet needs the
    // rest, such as the session bus address, to be found by pinnet-bar.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", m_config.path());
    m_pinnet.setProcessEnvironment(env);
    m_pinnet.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_pinnet.start(QStringLiteral(PINNET_BINARY), {});
    QVERIFY(m_pinnet.waitForStarted());
}

void BarProgramTest::stopPinnet()
{
    // Lets cleanup call this whether or not the test got as far as starting Pinnet.
    if (m_pinnet.state() == QProcess::NotRunning) return;
    m_pinnet.terminate();
    // Pinnet gets five seconds to quit in an orderly way before it is killed. The second wait
    // matters after a kill: startPinnet() reuses the same QProcess, which must have finished by
    // then.
    if (!m_pinnet.waitForFinished(5000)) m_pinnet.kill();
    m_pinnet.waitForFinished(5000);
}

void BarProgramTest::setAmbient(const QString &raw)
{
    // Writing the file is all the test does here. The running Pinnet has to notice the change by
    // itself and pass the new label on.
    QSettings conf(m_config.filePath("pinnet/pinnet.conf"), QSettings::IniFormat);
    conf.setValue("menuBarAmbient", raw);
    conf.sync();
}

QJsonObject BarProgramTest::nextLine()
{
    // qWaitFor() runs the event loop, without which the handler filling m_lines would never be
    // called. It returns at once if an unread line is already there. After 15 seconds the caller
    // gets an empty object, which matches no expected line.
    if (!QTest::qWaitFor([this] { return m_lines.size() > m_read; }, 15000)) {
        qWarning("no line from pinnet-bar after %lld lines", qlonglong(m_read));
        return {};
    }
    const QByteArray line = m_lines.at(m_read++);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    // keys() returns the names sorted, so the list here must be in alphabetical order. A malformed
    // line causes a warning, and the caller's comparison decides whether the test fails.
    if (error.error != QJsonParseError::NoError || !doc.isObject() || !line.endsWith('\n') ||
        doc.object().keys() != QStringList{"alt", "class", "text", "tooltip"})
        qWarning("not a label line: %s", line.constData());
    return doc.object();
}

QByteArray BarProgramTest::once(const QStringList &arguments)
{
    QProcess bar;
    bar.start(QStringLiteral(PINNET_BAR_BINARY), arguments);
    // The exit code means something only after a normal exit, hence the order of the checks. On
    // failure the text returned is neither JSON nor a label, so the caller's comparison fails and
    // shows it.
    if (!bar.waitForFinished(10000) || bar.exitStatus() != QProcess::NormalExit ||
        bar.exitCode() != 0)
        return "(did not end well)";
    return bar.readAllStandardOutput();
}

void BarProgramTest::followsPinnet()
{
    // No Pinnet yet: an empty text, at once.
    QCOMPARE(QJsonDocument::fromJson(once({"--once"})).object(), kStopped);
    m_bar.start(QStringLiteral(PINNET_BAR_BINARY), {});
    QVERIFY(m_bar.waitForStarted());
    QCOMPARE(nextLine(), kStopped);

    // Pinnet appears and waits for its first briefing.
    startPinnet();
    QCOMPARE(nextLine(), (QJsonObject{{"text", ""},
                                      {"tooltip", "Loading\u2026"},
                                      {"class", "loading"},
                                      {"alt", "calendar"}}));
    // The loading line can be printed before the request has reached the server. Clearing m_held
    // too soon would be undone when the responder sets it, and the fetch would then hang.
    QVERIFY(QTest::qWaitFor([this] { return m_held.load(); }, 10000));

    // The briefing: habits as the ambient text, the meeting two hours away in the tool tip,
    // and no spending anywhere.
    m_held = false;
    QJsonObject line = nextLine();
    QCOMPARE(line.value("text").toString(), QStringLiteral("3/5"));
    QCOMPARE(line.value("class").toString(), QStringLiteral("ambient"));
    QCOMPARE(line.value("alt").toString(), QStringLiteral("checkmark.circle"));
    const QString tip = line.value("tooltip").toString();
    QVERIFY2(tip.startsWith("Habits: 3/5\nNext: Quarterly planning at "), qPrintable(tip));
    // Looks for the amount 4321.5 both as plain digits and with a thousands separator.
    QVERIFY2(!tip.contains("4321") && !tip.contains("4,32"), qPrintable(tip));

    // --once prints the same state, in either format, and ends.
    QCOMPARE(once({"--once"}), m_lines.last());
    QCOMPARE(once({"--once", "--format", "plain"}), QByteArray("3/5\n"));

    // A change of the label is one new line.
    setAmbient("focus");
    line = nextLine();
    QCOMPARE(line.value("text").toString(), QStringLiteral("42%"));
    QCOMPARE(line.value("alt").toString(), QStringLiteral("brain.head.profile"));

    // Pinnet quits: pinnet-bar goes on with an empty text.
    stopPinnet();
    QCOMPARE(nextLine(), kStopped);
    // Losing Pinnet must not end the follower, since the next step relies on the same process.
    QCOMPARE(m_bar.state(), QProcess::Running);

    // And follows the next Pinnet, here counting down to a meeting.
    m_server.setDefault(TestServer::Answer::json(200, briefing("Design review", 12 * 60 + 20)));
    startPinnet();
    // This fetch isn't held, so the number of loading lines is not fixed and they are skipped. The
    // empty object that nextLine() returns on a timeout has no class, which ends the loop too.
    do {
        line = nextLine();
    } while (line.value("class") == QStringLiteral("loading"));
    QCOMPARE(line, (QJsonObject{{"text", "Design review \u00B7 12m"},
                                {"tooltip", "Design review \u00B7 12m"},
                                {"class", "countdown"},
                                {"alt", "calendar.badge.clock"}}));

    // Nothing in between: no line repeats the one before it.
    for (qsizetype i = 1; i < m_lines.size(); ++i)
        QVERIFY2(m_lines.at(i) != m_lines.at(i - 1), m_lines.at(i).constData());
    QCOMPARE(m_bar.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(BarProgramTest)
#include "program_test.moc"
