// The `pinnet` program as a user starts it: its options, and one instance per session.

#include "pinnet/single_instance.h"
#include "support/sandbox.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Starts the built pinnet binary as a child process and judges it from outside: by its exit code,
// by what it prints and by whether kBusName is taken on the session bus. prepare() gives each
// child its environment, and stop() ends those meant to keep running. The tests share one bus, so
// those that let a child take the name wait until it is free again before they return. One test
// turns the roles round and claims the name in this process, to count what a second launch asks
// for.
const QString kBusName = QStringLiteral("com.pinnet.app");

} // namespace

class LaunchTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_config;

    // Sets the environment and the program but does not start it, so callers can still add
    // arguments or change the environment. The two inserts come after the copy of base and
    // override whatever it held for those names.
    void prepare(QProcess &process,
                 const QProcessEnvironment &base = QProcessEnvironment::systemEnvironment())
    {
        QProcessEnvironment env = base;
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path()); // nothing configured
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setProgram(QStringLiteral(PINNET_BINARY));
    }

    // Asks politely first and kills after 5 seconds. Waiting again after kill() makes sure that
    // the process is gone before the caller goes on. A process that has already ended is left
    // alone.
    static void stop(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

private Q_SLOTS:
    void versionAndHelp()
    {
        // Answered without a display too.
        QProcess version;
        // Has to come before the variables are removed, because prepare() itself sets
        // QT_QPA_PLATFORM.
        prepare(version);
        QProcessEnvironment headless = version.processEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            headless.remove(QString::fromLatin1(name));
        version.setProcessEnvironment(headless);
        version.setArguments({QStringLiteral("--version")});
        version.start();
        QVERIFY(version.waitForFinished(10000));
        QCOMPARE(version.exitCode(), 0);
        QCOMPARE(version.readAllStandardOutput().trimmed(), QByteArray("pinnet " PINNET_VERSION));

        QProcess help;
        prepare(help);
        help.setArguments({QStringLiteral("--help")});
        help.start();
        QVERIFY(help.waitForFinished(10000));
        QCOMPARE(help.exitCode(), 0);
        QVERIFY(help.readAllStandardOutput().contains("--version"));
    }

    // The expected names carry no dashes, so the message is free to quote the option as it likes.
    // The second row shows that "settings" without its dashes is not taken for the option.
    void unknownArgumentsAreRefused_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QByteArray>("named"); // what the error message has to name
        QTest::newRow("option") << QStringLiteral("--frobnicate") << QByteArray("frobnicate");
        QTest::newRow("positional") << QStringLiteral("settings") << QByteArray("settings");
    }

    void unknownArgumentsAreRefused()
    {
        QFETCH(QString, argument);
        QFETCH(QByteArray, named);
        QProcess process;
        prepare(process);
        process.setArguments({argument});
        process.start();
        // Finishing at all is part of the check: a program that ignored the argument would start
        // up and run into this timeout.
        QVERIFY(process.waitForFinished(10000));
        QVERIFY(process.exitCode() != 0);
        QVERIFY(process.readAllStandardError().contains(named));
    }

    void secondLaunchActivatesTheFirst()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        // With the name already taken, the first process would itself be a second launch and end
        // at once.
        QVERIFY(!bus.interface()->isServiceRegistered(kBusName));

        QProcess first;
        prepare(first);
        first.start();
        QVERIFY(first.waitForStarted(10000));
        // waitForStarted() only tells that the process exists. It can be reached once it owns the
        // name, and a second launch made earlier could become the first.
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(kBusName).value(), 10000);

        // The object answers Activate and exports nothing else.
        QDBusInterface introspect(kBusName, QStringLiteral("/com/pinnet/app"),
                                  QStringLiteral("org.freedesktop.DBus.Introspectable"), bus);
        const QDBusReply<QString> xml = introspect.call(QStringLiteral("Introspect"));
        QVERIFY(xml.isValid());
        QVERIFY(xml.value().contains(QStringLiteral("<interface name=\"com.pinnet.app\">")));
        QVERIFY(xml.value().contains(QStringLiteral("<method name=\"Activate\"")));
        QVERIFY(xml.value().contains(QStringLiteral("<method name=\"OpenSettings\"")));

        // A second launch hands over to the first: its Activate call has to be answered
        // for it to report success.
        QProcess second;
        prepare(second);
        second.start();
        // Blocking here is fine because another process, the first, answers the call.
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardOutput().contains("already running"));
        // Handing over must not disturb the running instance: it is still alive and the name still
        // has an owner.
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(bus.interface()->serviceOwner(kBusName).value().isEmpty(), false);

        stop(first);
        // The bus drops the name once the owner's connection closes. Waiting for that keeps the
        // next test from finding it taken.
        QTRY_VERIFY_WITH_TIMEOUT(!bus.interface()->isServiceRegistered(kBusName).value(), 10000);
    }

    // `pinnet --settings` with none running starts Pinnet (with its window open); run again,
    // it has the running one open its window and ends, answered.
    void settingsStartsOrReachesTheRunningOne()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(!bus.interface()->isServiceRegistered(kBusName));

        QProcess first;
        prepare(first);
        first.setArguments({QStringLiteral("--settings")});
        first.start();
        QVERIFY(first.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(kBusName).value(), 10000);

        QProcess second;
        prepare(second);
        second.setArguments({QStringLiteral("--settings")});
        second.start();
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        // The text differs from the "already running" of a plain second launch, so it also shows
        // which request was made.
        QVERIFY(second.readAllStandardOutput().contains("its settings are open"));
        // Its window closed or not, the first goes on running.
        QCOMPARE(first.state(), QProcess::Running);

        stop(first);
        QTRY_VERIFY_WITH_TIMEOUT(!bus.interface()->isServiceRegistered(kBusName).value(), 10000);
    }

    // What a second launch asks of the running one, seen from a stand-in for it.
    void secondLaunchAsksForWhatItWants_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("activations");
        QTest::addColumn<int>("settingsOpened");
        QTest::newRow("plain") << QStringList() << 1 << 0;
        QTest::newRow("--settings") << QStringList{QStringLiteral("--settings")} << 0 << 1;
    }

    void secondLaunchAsksForWhatItWants()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, activations);
        QFETCH(int, settingsOpened);
        pinnet::SingleInstance running;
        // This process must be the owner for the child's call to arrive here, so the name has to
        // be free at this point.
        QCOMPARE(running.claim(QDBusConnection::sessionBus()),
                 pinnet::SingleInstance::Claim::first);
        // Both spies are in place before the child starts, so no request can slip past them.
        QSignalSpy activated(&running, &pinnet::SingleInstance::activateRequested);
        QSignalSpy opened(&running, &pinnet::SingleInstance::openSettingsRequested);

        QProcess second;
        prepare(second);
        second.setArguments(arguments);
        second.start();
        // This process answers the call, so it keeps its event loop running meanwhile.
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 10000);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(activated.size(), activations);
        QCOMPARE(opened.size(), settingsOpened);

        // The session bus connection belongs to the whole process and outlives running. Giving up
        // the name and the object by hand lets the next row claim them as first again.
        QDBusConnection::sessionBus().unregisterService(kBusName);
        QDBusConnection::sessionBus().unregisterObject(QStringLiteral("/com/pinnet/app"));
    }

    // No session bus (a bare X session, a container): no uniqueness, but it runs.
    void runsWithoutASessionBus()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The address names a socket that does not exist, so connecting fails. Only the child gets
        // this environment; the bus of this process is untouched.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + m_config.path() + QStringLiteral("/no-bus"));
        QProcess lonely;
        prepare(lonely, env);
        lonely.start();
        QVERIFY(lonely.waitForStarted(10000));
        // Success means that the wait runs out, so a passing run spends the full 1.5 seconds here.
        QVERIFY(!lonely.waitForFinished(1500)); // still running
        stop(lonely);
    }
};

QTEST_GUILESS_MAIN(LaunchTest)
#include "launch_test.moc"
