// Starts the pinnet program on a real X server (Xvfb) against a scripted server and opens its
// panel as tray hosts do: the item's Activate(x, y) over D-Bus toggles it next to the click,
// the menu's "Open Pinnet" and a second launch's Activate open it at the top-right corner.
// What is on screen is read from the X server itself.

#include "service/keychain_service.h"
#include "support/briefing_json.h"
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
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace pinnet;
using test::TestServer;

namespace {

struct OnScreen
{
    bool viewable = false;
    QRect geometry;
};

} // namespace

class PanelProgramTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void opensFromEveryTray();

private:
    OnScreen panel();
    QString findItem();
    QDBusMessage callItem(const QString &method, int x, int y);
    void clickMenu(const QString &label);

    QProcess m_x;
    QString m_display;
    QTemporaryDir m_config;
    TestServer m_server;
    QProcess m_program;
    QString m_service;
    QString m_path;
};

void PanelProgramTest::initTestCase()
{
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    // A display of its own; Xvfb writes the number it took to the descriptor given.
    m_x.start(QStringLiteral("Xvfb"),
              {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
               QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
               QStringLiteral("tcp")});
    QVERIFY2(m_x.waitForStarted(), "Xvfb is not installed (scripts/deps)");
    QTRY_VERIFY_WITH_TIMEOUT(m_x.canReadLine(), 10000);
    m_display = QLatin1Char(':') + QString::fromLatin1(m_x.readLine().trimmed());

    QVERIFY(test::wait(KeychainService::shared().setToken(QStringLiteral("panel-test-token"))));
    QSettings conf(m_config.filePath("pinnet/pinnet.conf"), QSettings::IniFormat);
    conf.setValue("endpointURL", m_server.url("/api/briefing"));
    conf.sync();
    m_server.setDefault(TestServer::Answer::json(200, test::bytes(test::fullBriefing(3))));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", m_config.path());
    env.insert("DISPLAY", m_display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    m_program.setProcessEnvironment(env);
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(QStringLiteral(PINNET_BINARY), {});
    QVERIFY(m_program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!(m_service = findItem()).isEmpty(), 15000);
}

void PanelProgramTest::cleanupTestCase()
{
    m_program.terminate();
    if (!m_program.waitForFinished(5000)) m_program.kill();
    m_x.terminate();
    m_x.waitForFinished(5000);
    test::wait(KeychainService::shared().deleteToken());
}

// The panel's window as the X server has it; none before it was first opened.
OnScreen PanelProgramTest::panel()
{
    const auto xwininfo = [this](const QStringList &args) {
        QProcess info;
        info.start(QStringLiteral("xwininfo"),
                   QStringList{QStringLiteral("-display"), m_display} + args);
        info.waitForFinished(5000);
        return QString::fromLocal8Bit(info.readAllStandardOutput());
    };
    // The panel, by its title and class (Qt's hidden group leader is titled "Pinnet" too).
    const QRegularExpression window(QStringLiteral("(0x[0-9a-f]+) \"Pinnet\": \\(\"pinnet\""));
    const QString id =
        window.match(xwininfo({QStringLiteral("-root"), QStringLiteral("-tree")})).captured(1);
    OnScreen shown;
    if (id.isEmpty()) return shown;
    const QString out = xwininfo({QStringLiteral("-id"), id});
    const auto number = [&out](const char *label) {
        const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(out).captured(1).toInt();
    };
    shown.viewable = out.contains(QLatin1String("Map State: IsViewable"));
    shown.geometry = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                           number("Width"), number("Height"));
    return shown;
}

QString PanelProgramTest::findItem()
{
    const test::RegisteredItem item = test::registeredItemOf(m_program.processId());
    m_path = item.path;
    return item.service;
}

QDBusMessage PanelProgramTest::callItem(const QString &method, int x, int y)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_service, m_path, "org.kde.StatusNotifierItem", method);
    call << x << y;
    return QDBusConnection::sessionBus().call(call);
}

// Clicks a top-level menu entry by its label, through the item's com.canonical.dbusmenu.
void PanelProgramTest::clickMenu(const QString &label)
{
    const test::RegisteredItem item{m_service, m_path};
    const QList<test::MenuEntry> entries = test::menuEntries(item);
    QVERIFY(!entries.isEmpty());
    QCOMPARE(entries.first().label, QStringLiteral("Open Pinnet")); // first, for GNOME's left click
    const auto found = std::find_if(entries.cbegin(), entries.cend(),
                                    [&](const test::MenuEntry &e) { return e.label == label; });
    QVERIFY2(found != entries.cend(), qPrintable("no menu item " + label));
    QVERIFY(test::clickMenuEntry(item, found->id));
}

void PanelProgramTest::opensFromEveryTray()
{
    QVERIFY(!panel().viewable); // nothing of the panel before the first click

    // A click at the right of a top panel: below the point, kept on the 1280 px screen.
    QCOMPARE(callItem("Activate", 1200, 15).type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY_WITH_TIMEOUT(panel().viewable, 10000);
    OnScreen shown = panel();
    QCOMPARE(shown.geometry.width(), 322);
    QCOMPARE(shown.geometry.topLeft(), QPoint(1280 - 322, 15));
    QVERIFY(shown.geometry.height() > 60);

    // A second click closes it.
    QCOMPARE(callItem("Activate", 1200, 15).type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY_WITH_TIMEOUT(!panel().viewable, 10000);

    // A bottom panel: the panel stands above the point.
    callItem("Activate", 300, 790);
    QTRY_VERIFY_WITH_TIMEOUT(panel().viewable, 10000);
    shown = panel();
    QCOMPARE(shown.geometry.bottom() + 1, 790);
    QCOMPARE(shown.geometry.x(), 300 - 161);
    callItem("Activate", 300, 790);
    QTRY_VERIFY_WITH_TIMEOUT(!panel().viewable, 10000);

    // GNOME's way: the menu's first item; no point, so the top-right corner.
    clickMenu(QStringLiteral("Open Pinnet"));
    QTRY_VERIFY_WITH_TIMEOUT(panel().viewable, 10000);
    QCOMPARE(panel().geometry.topLeft(), QPoint(1280 - 322, 0));
    callItem("Activate", 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!panel().viewable, 10000);

    // A second launch of pinnet opens the running one's panel.
    QProcess second;
    second.setProcessEnvironment(m_program.processEnvironment());
    second.start(QStringLiteral(PINNET_BINARY), {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(panel().viewable, 10000);
    QCOMPARE(panel().geometry.topLeft(), QPoint(1280 - 322, 0));
}

QTEST_GUILESS_MAIN(PanelProgramTest)
#include "panel_program_test.moc"
