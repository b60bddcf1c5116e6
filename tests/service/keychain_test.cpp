// The token store against the test session's keyring, and its interplay with secret-tool.

#include "service/keychain_service.h"
#include "support/coro_wait.h"
#include "support/sandbox.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace pinnet;

namespace {

// Checks the token store from two sides: through its own asynchronous calls, each waited on until
// it gives a result, and through secret-tool run as a child process on the same items. The
// attribute list alternates names and values as secret-tool takes them, and finds the items the
// store uses. All tests share one session keyring, so the token is deleted before each of them.
// The last test runs the probe program in a changed environment and reads its one line of output.
const QStringList kAttributes = {QStringLiteral("service"), QStringLiteral("com.pinnet.app"),
                                 QStringLiteral("account"), QStringLiteral("briefingToken")};

struct Run
{
    // Stays -1 when the tool did not start or finish, so a check for exit code 0 fails then too.
    int exitCode = -1;
    QByteArray out;
};

Run secretTool(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(QStringLiteral("secret-tool"), arguments);
    if (!process.waitForStarted()) return {};
    process.write(input);
    // The store command reads the secret from standard input up to its end; left open, the tool
    // would wait until the timeout.
    process.closeWriteChannel();
    // On a timeout the QProcess destructor kills the child as it goes out of scope.
    if (!process.waitForFinished(20000)) return {};
    return {process.exitCode(), process.readAllStandardOutput()};
}

std::optional<QString> getToken()
{
    return test::wait(KeychainService::shared().getToken());
}

bool setToken(const QString &token)
{
    return test::wait(KeychainService::shared().setToken(token));
}

bool deleteToken()
{
    return test::wait(KeychainService::shared().deleteToken());
}

// Every item with the two attributes, whatever stored it; the secret of each.
QList<QByteArray> storedSecrets()
{
    // Without --all, search stops at one match and a duplicate item would go unseen.
    const Run run =
        secretTool(QStringList{QStringLiteral("search"), QStringLiteral("--all")} + kAttributes);
    QList<QByteArray> secrets;
    for (const QByteArray &line : run.out.split('\n')) {
        // The prefix is nine characters long, so "secret = abc-123" gives "abc-123".
        if (line.startsWith("secret = ")) secrets.append(line.mid(9));
    }
    return secrets;
}

} // namespace

class KeychainTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row; deleting when nothing is stored counts as success,
    // so the first run passes too.
    void init() { QVERIFY(deleteToken()); }
    void cleanupTestCase() { deleteToken(); }

    void saveTrimsAndReadsBack()
    {
        QVERIFY(setToken(QStringLiteral("  \tabc-123 \n")));
        QCOMPARE(getToken(), std::optional<QString>(QStringLiteral("abc-123")));
        // Reads the raw item, which shows that the trimming happens on saving and not on reading.
        QCOMPARE(storedSecrets(), QList<QByteArray>{"abc-123"});
    }

    void blankSaveDeletes()
    {
        QVERIFY(setToken(QStringLiteral("abc")));
        QVERIFY(setToken(QStringLiteral(" \n\t")));
        QCOMPARE(getToken(), std::nullopt);
        QVERIFY(storedSecrets().isEmpty());
        // Nothing stored any more: still a success.
        QVERIFY(setToken(QString()));
        QVERIFY(deleteToken());
    }

    void saveReplaces()
    {
        QVERIFY(setToken(QStringLiteral("first")));
        QVERIFY(setToken(QStringLiteral("second")));
        // One entry in the list means that the second save replaced the item and did not add
        // another beside it.
        QCOMPARE(storedSecrets(), QList<QByteArray>{"second"});
        QCOMPARE(getToken(), std::optional<QString>(QStringLiteral("second")));
    }

    void readsWhatSecretToolStored()
    {
        const Run stored = secretTool(
            QStringList{QStringLiteral("store"), QStringLiteral("--label=Put there by hand")} +
                kAttributes,
            "from-secret-tool ✓");
        QCOMPARE(stored.exitCode, 0);
        QCOMPARE(getToken(), std::optional<QString>(QStringLiteral("from-secret-tool ✓")));

        // A save replaces that item too, though another schema made it.
        QVERIFY(setToken(QStringLiteral("from-pinnet")));
        QCOMPARE(storedSecrets(), QList<QByteArray>{"from-pinnet"});
        QVERIFY(deleteToken());
        QVERIFY(storedSecrets().isEmpty());
    }

    void secretToolReadsWhatWeStored()
    {
        QVERIFY(setToken(QStringLiteral("tok-ü-42")));
        const Run looked = secretTool(QStringList{QStringLiteral("lookup")} + kAttributes);
        QCOMPARE(looked.exitCode, 0);
        QCOMPARE(looked.out.trimmed(), QStringLiteral("tok-ü-42").toUtf8());
    }

    void unreadableValuesAreNoToken_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The literal is split because a hex escape takes in all hex digits that follow: in one
        // piece, "cd" would become part of \xfe.
        QTest::newRow("not UTF-8") << QByteArray("ab\xff\xfe"
                                                 "cd");
        QTest::newRow("lone continuation byte") << QByteArray("\x80");
        // The length is given because the array would otherwise end at the NUL, leaving only "ab".
        QTest::newRow("NUL inside") << QByteArray("ab\0cd", 5);
    }

    void unreadableValuesAreNoToken()
    {
        QFETCH(QByteArray, bytes);
        const Run stored = secretTool(
            QStringList{QStringLiteral("store"), QStringLiteral("--label=raw")} + kAttributes,
            bytes);
        QCOMPARE(stored.exitCode, 0);
        // Proves that the item is there, so the missing token below comes from its value and not
        // from an empty keyring.
        QCOMPARE(storedSecrets().size(), 1);
        QCOMPARE(getToken(), std::nullopt);
    }

    void noSecretServiceMeansNoTokenAndFailedSaves_data()
    {
        QTest::addColumn<bool>("privateBus");
        QTest::newRow("bus without a keyring") << true;
        QTest::newRow("no session bus") << false;
    }

    void noSecretServiceMeansNoTokenAndFailedSaves()
    {
        QFETCH(bool, privateBus);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        QProcess bus;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path()); // no $XDG_RUNTIME_DIR/bus
        // Without a display, D-Bus has no way to launch a session bus by itself when it finds no
        // address.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (privateBus) {
            // A bus of our own with no service files, so nothing can be activated on it.
            QFile config(dir.filePath(QStringLiteral("bus.conf")));
            QVERIFY(config.open(QIODevice::WriteOnly));
            config.write(
                QStringLiteral(
                    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                    "1.0//EN\"\n"
                    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                    "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                    "<auth>EXTERNAL</auth><policy context=\"default\">"
                    "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                    "<allow own=\"*\"/></policy></busconfig>\n")
                    .arg(dir.path())
                    .toUtf8());
            // Flushes the text to disk before the daemon reads it.
            config.close();
            bus.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                       QStringLiteral("--config-file=") + config.fileName()});
            QVERIFY(bus.waitForStarted());
            // Ready data may be only part of a line, so this waits for the whole address; the
            // daemon prints it once it listens.
            while (!bus.canReadLine())
                QVERIFY(bus.waitForReadyRead(10000));
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QString::fromUtf8(bus.readLine().trimmed()));
        } else {
            env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        }

        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(PINNET_KEYCHAIN_PROBE), QStringList());
        QVERIFY(probe.waitForStarted());
        const bool finished = probe.waitForFinished(30000); // a hang shows as a failure
        if (!finished) probe.kill();
        // Stopped before the checks, since a failing one returns at once. In the row without a
        // private bus nothing was started, and this is skipped.
        if (bus.state() != QProcess::NotRunning) {
            bus.kill();
            bus.waitForFinished();
        }
        QVERIFY2(finished, "the token store hung without a Secret Service");
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        // Deleting gives false here but true on an empty keyring, so callers can tell a store out
        // of reach from one with nothing in it.
        QCOMPARE(probe.readAllStandardOutput().trimmed(),
                 QByteArray("get=none set=false delete=false"));
    }
};

QTEST_GUILESS_MAIN(KeychainTest)
#include "keychain_test.moc"
