// Starts the pinnet program against a scripted server and reads its tray item as a host
// would: find it through the StatusNotifierWatcher, GetAll its properties, click its menu.

#include "service/keychain_service.h"
#include "support/coro_wait.h"
#include "support/sandbox.h"
#include "support/test_server.h"
#include "support/tray_host.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <thread>

using namespace pinnet;
using test::TestServer;
using namespace std::chrono_literals;

namespace {

QString iso(double secondsFromNow)
{
    const auto at = QDateTime::currentDateTimeUtc().addMSecs(qint64(secondsFromNow * 1000));
    return at.toString(Qt::ISODate);
}

QJsonObject meeting(const QString &title, double startIn, double endIn)
{
    return {{"title", title}, {"start", iso(startIn)}, {"end", iso(endIn)}, {"allDay", false}};
}

QByteArray briefing(const QJsonArray &events)
{
    const QJsonObject doc{
        {"date", "2026-12-18"},
        {"generatedAt", 1},
        {"eventsToday", events},
        {"chores", QJsonObject{{"count", 4}, {"top", QJsonArray{}}}},
        {"habits", QJsonObject{{"done", 3}, {"total", 5}, {"items", QJsonArray{}}}},
        {"focus", QJsonObject{{"productiveShare", 0.42}}},
    };
    return QJsonDocument(doc).toJson(QJsonDocument::Compact);
}

} // namespace

class TrayProgramTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void labelFollowsTheDay();

private:
    QVariantMap itemProperties();
    QString findItem();
    void clickMenu(const QString &label);
    void setAmbient(const QString &raw);

    QTemporaryDir m_config;
    TestServer m_server;
    QProcess m_program;
    QString m_service;
    QString m_path;
    std::atomic<bool> m_holdFirst{true};
    std::atomic<bool> m_held{false};
};

void TrayProgramTest::initTestCase()
{
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    QVERIFY(test::wait(KeychainService::shared().setToken(QStringLiteral("tray-test-token"))));

    QSettings conf(m_config.filePath("pinnet/pinnet.conf"), QSettings::IniFormat);
    conf.setValue("endpointURL", m_server.url("/api/briefing"));
    conf.sync();

    // The first fetch is held until the test has seen the loading icon.
    m_server.setResponder([this](const TestServer::Request &) -> std::optional<TestServer::Answer> {
        if (!m_holdFirst.exchange(false)) return std::nullopt;
        m_held = true;
        while (m_held)
            std::this_thread::sleep_for(5ms);
        return TestServer::Answer::json(500);
    });
    m_server.setDefault(TestServer::Answer::json(500));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", m_config.path());
    m_program.setProcessEnvironment(env);
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(QStringLiteral(PINNET_BINARY), {});
    QVERIFY(m_program.waitForStarted());
}

void TrayProgramTest::cleanupTestCase()
{
    m_held = false;
    m_program.terminate();
    if (!m_program.waitForFinished(5000)) m_program.kill();
    test::wait(KeychainService::shared().deleteToken());
}

QString TrayProgramTest::findItem()
{
    const test::RegisteredItem item = test::registeredItemOf(m_program.processId());
    m_path = item.path;
    return item.service;
}

QVariantMap TrayProgramTest::itemProperties()
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, m_path,
                                                       "org.freedesktop.DBus.Properties", "GetAll");
    call << QStringLiteral("org.kde.StatusNotifierItem");
    const QDBusReply<QVariantMap> reply = QDBusConnection::sessionBus().call(call);
    return reply.isValid() ? reply.value() : QVariantMap{};
}

// Clicks a menu entry by its label, through the item's com.canonical.dbusmenu object.
void TrayProgramTest::clickMenu(const QString &label)
{
    const test::RegisteredItem item{m_service, m_path};
    const QList<test::MenuEntry> entries = test::menuEntries(item);
    const auto found = std::find_if(entries.cbegin(), entries.cend(),
                                    [&](const test::MenuEntry &e) { return e.label == label; });
    QVERIFY2(found != entries.cend(), qPrintable("no menu item " + label));
    QVERIFY(test::clickMenuEntry(item, found->id));
}

void TrayProgramTest::setAmbient(const QString &raw)
{
    QSettings conf(m_config.filePath("pinnet/pinnet.conf"), QSettings::IniFormat);
    conf.setValue("menuBarAmbient", raw);
    conf.sync();
}

void TrayProgramTest::labelFollowsTheDay()
{
    QTRY_VERIFY_WITH_TIMEOUT(!(m_service = findItem()).isEmpty(), 15000);
    QVariantMap p = itemProperties();
    QCOMPARE(p.value("Id").toString(), QStringLiteral("pinnet"));
    QCOMPARE(p.value("Title").toString(), QStringLiteral("Pinnet"));
    QCOMPARE(p.value("ItemIsMenu").toBool(), false);

    // Still waiting for the first briefing: the loading icon and no text.
    QTRY_VERIFY_WITH_TIMEOUT(m_held.load(), 10000);
    QCOMPARE(itemProperties().value("IconName").toString(),
             QStringLiteral("pinnet-calendar-symbolic"));
    QCOMPARE(itemProperties().value("XAyatanaLabel").toString(), QString());

    // The server fails (500, retried): the error icon, still no text.
    m_held = false;
    QTRY_COMPARE_WITH_TIMEOUT(itemProperties().value("IconName").toString(),
                              QStringLiteral("pinnet-calendar-badge-exclamationmark-symbolic"),
                              15000);
    QCOMPARE(itemProperties().value("XAyatanaLabel").toString(), QString());

    struct Step
    {
        QByteArray body;
        QString ambient;
        QString icon;
        QString label;
        QString tip; // the tool tip's body, as HTML
    };
    const double twelveMinutes = 12 * 60 + 20;
    const QString noMore = QStringLiteral("<br/>No more meetings today");
    const QList<Step> steps{
        {briefing({meeting("Design review", twelveMinutes, twelveMinutes + 1800)}), "habits",
         "pinnet-calendar-badge-clock-symbolic", QStringLiteral("Design review · 12m"),
         QStringLiteral("Design review · 12m")},
        {briefing({meeting("Weekly planning meeting", -600, 3000)}), "habits",
         "pinnet-record-circle-symbolic", QStringLiteral("Weekly planning…"),
         QStringLiteral("Weekly planning…")},
        {briefing({}), "habits", "pinnet-checkmark-circle-symbolic", "3/5", "Habits: 3/5" + noMore},
        {briefing({}), "focus", "pinnet-brain-head-profile-symbolic", "42%", "Focus: 42%" + noMore},
        {briefing({}), "chores", "pinnet-checklist-symbolic", "4", "Chores due: 4" + noMore},
        {briefing({}), "none", "pinnet-calendar-symbolic", "", "No more meetings today"},
        {briefing({}), "Habits", "pinnet-checkmark-circle-symbolic", "3/5", "Habits: 3/5" + noMore},
    };
    for (const Step &step : steps) {
        m_server.setDefault(TestServer::Answer::json(200, step.body));
        setAmbient(step.ambient);
        // A new ambient choice alone changes the label; wait for the fetch too, so that no
        // refresh of this step is still on its way when the next one starts.
        const qsizetype sent = m_server.requests().size();
        clickMenu(QStringLiteral("Refresh"));
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requests().size(), sent + 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(itemProperties().value("XAyatanaLabel").toString(), step.label,
                                  10000);
        p = itemProperties();
        QCOMPARE(p.value("IconName").toString(), step.icon);
        // ToolTip (sa(iiay)ss): the body says what the label says, and more.
        const QDBusArgument tip = p.value("ToolTip").value<QDBusArgument>();
        QString iconName, title, body;
        tip.beginStructure();
        tip >> iconName;
        tip.beginArray();
        while (!tip.atEnd()) {
            tip.beginStructure();
            int w, h;
            QByteArray bytes;
            tip >> w >> h >> bytes;
            tip.endStructure();
        }
        tip.endArray();
        tip >> title >> body;
        tip.endStructure();
        QCOMPARE(title, QStringLiteral("Pinnet"));
        QCOMPARE(body, step.tip);
    }

    // A briefing arrived, then the server fails again: the label keeps working from it, and
    // keeps following the ambient choice, where a state that lost it would show the error
    // icon and no text.
    m_server.setDefault(TestServer::Answer::json(503));
    const qsizetype before = m_server.requests().size();
    clickMenu(QStringLiteral("Refresh"));
    // Three exchanges (two retries), all answered, then the failure lands in the state.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requests().size(), before + 3, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_server.answered() >= before + 3, 10000);
    const QList<QPair<QString, QString>> afterwards{
        {QStringLiteral("chores"), QStringLiteral("4")},
        {QStringLiteral("focus"), QStringLiteral("42%")},
        {QStringLiteral("habits"), QStringLiteral("3/5")},
    };
    for (const auto &[ambient, label] : afterwards) {
        setAmbient(ambient);
        QTRY_COMPARE_WITH_TIMEOUT(itemProperties().value("XAyatanaLabel").toString(), label, 10000);
        QVERIFY(itemProperties().value("IconName").toString() !=
                QStringLiteral("pinnet-calendar-badge-exclamationmark-symbolic"));
    }
    QCOMPARE(m_server.requests().size(), before + 3); // and nothing more was sent
}

QTEST_GUILESS_MAIN(TrayProgramTest)
#include "tray_program_test.moc"
