// The persisted settings (defaults, the wrong-type rule, seeing other processes' writes)
// and the shared clock.

#include "app/settings.h"
#include "app/ticker.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <memory>

using namespace pinnet;
using namespace std::chrono_literals;

namespace {

// Writes the settings file from outside this process, the way another program (or the
// user's editor) would: `replace` goes through a temporary file and a rename.
void writeFromOutside(const QString &path, const QByteArray &text, bool replace)
{
    const QString script =
        replace ? QStringLiteral("printf '%s' \"$1\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"")
                : QStringLiteral("printf '%s' \"$1\" > \"$2\"");
    QProcess sh;
    sh.start(QStringLiteral("sh"),
             {QStringLiteral("-c"), script, QStringLiteral("sh"), QString::fromUtf8(text), path});
    QVERIFY(sh.waitForFinished(10000));
    QCOMPARE(sh.exitCode(), 0);
}

} // namespace

class SettingsClockTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_config = std::make_unique<QTemporaryDir>();
        QVERIFY(m_config->isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
    }

    void filePathFollowsXdgConfigHome()
    {
        QCOMPARE(settingsFilePath(), m_config->path() + QStringLiteral("/pinnet/pinnet.conf"));
    }

    void defaultsHoldWithNothingStored()
    {
        QCOMPARE(readStringSetting(QString::fromLatin1(SettingsKeys::endpointURL)), QString());
        QCOMPARE(readIntSetting(QString::fromLatin1(SettingsKeys::refreshMinutes)), 10);
        QCOMPARE(readStringSetting(QString::fromLatin1(SettingsKeys::menuBarAmbient)),
                 QStringLiteral("habits"));
        QCOMPARE(readBoolSetting(QString::fromLatin1(SettingsKeys::notifyBeforeMeetings)), true);
        for (const char *key : {SettingsKeys::collapsedEvents, SettingsKeys::collapsedHabits,
                                SettingsKeys::collapsedChores, SettingsKeys::collapsedSpending})
            QCOMPARE(readBoolSetting(QString::fromLatin1(key)), false);
        QVERIFY(!settingDefault(QStringLiteral("noSuchKey")).isValid());
        QVERIFY(!readSetting(QString::fromLatin1(SettingsKeys::endpointURL)).isValid());
    }

    // What a hand-edited or foreign file holds, read through AppStorageBacked: only a
    // value of the key's own type counts, anything else is the default.
    void wrongTypeReadsAsDefault_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QVariant>("expected");

        const QString notify = QString::fromLatin1(SettingsKeys::notifyBeforeMeetings);
        const QString collapsed = QString::fromLatin1(SettingsKeys::collapsedEvents);
        const QString minutes = QString::fromLatin1(SettingsKeys::refreshMinutes);
        const QString ambient = QString::fromLatin1(SettingsKeys::menuBarAmbient);

        QTest::newRow("bool false") << notify << QByteArray("false") << QVariant(false);
        QTest::newRow("bool true") << collapsed << QByteArray("true") << QVariant(true);
        QTest::newRow("bool text") << notify << QByteArray("\"no thanks\"") << QVariant(true);
        QTest::newRow("bool yes") << collapsed << QByteArray("yes") << QVariant(false);
        QTest::newRow("bool 0") << notify << QByteArray("0") << QVariant(true);
        QTest::newRow("bool 1") << collapsed << QByteArray("1") << QVariant(false);
        QTest::newRow("bool capitalised") << collapsed << QByteArray("True") << QVariant(false);
        QTest::newRow("bool empty") << notify << QByteArray("") << QVariant(true);
        QTest::newRow("int") << minutes << QByteArray("30") << QVariant(30);
        QTest::newRow("int negative") << minutes << QByteArray("-5") << QVariant(-5);
        QTest::newRow("int with unit") << minutes << QByteArray("10m") << QVariant(10);
        QTest::newRow("int plus sign") << minutes << QByteArray("+5") << QVariant(10);
        QTest::newRow("int fraction") << minutes << QByteArray("5.0") << QVariant(10);
        QTest::newRow("int exponent") << minutes << QByteArray("1e3") << QVariant(10);
        QTest::newRow("int bool") << minutes << QByteArray("true") << QVariant(10);
        QTest::newRow("int list") << minutes << QByteArray("5, 6") << QVariant(10);
        QTest::newRow("int beyond 64 bits")
            << minutes << QByteArray("123456789012345678901234567890")
            << QVariant(std::numeric_limits<int>::max());
        QTest::newRow("int beyond int")
            << minutes << QByteArray("-9999999999") << QVariant(std::numeric_limits<int>::min());
        QTest::newRow("text") << ambient << QByteArray("focus")
                              << QVariant(QStringLiteral("focus"));
        QTest::newRow("text list")
            << ambient << QByteArray("focus, chores") << QVariant(QStringLiteral("habits"));
    }

    void wrongTypeReadsAsDefault()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, stored);
        QFETCH(QVariant, expected);

        QDir().mkpath(m_config->path() + QStringLiteral("/pinnet"));
        writeFromOutside(settingsFilePath(), "[General]\n" + key.toUtf8() + '=' + stored + '\n',
                         false);
        const QVariant fallback = settingDefault(key);
        if (expected.typeId() == QMetaType::Bool)
            QCOMPARE(AppStorageBacked<bool>(key, fallback.toBool()).wrappedValue(),
                     expected.toBool());
        else if (expected.typeId() == QMetaType::Int)
            QCOMPARE(AppStorageBacked<int>(key, fallback.toInt()).wrappedValue(), expected.toInt());
        else
            QCOMPARE(AppStorageBacked<QString>(key, fallback.toString()).wrappedValue(),
                     expected.toString());
    }

    // Inside one process QSettings hands back what was stored (a bool, an int) rather
    // than text: the typed reads must agree with what the file will say.
    void writesReadBackTyped()
    {
        const QString notify = QString::fromLatin1(SettingsKeys::notifyBeforeMeetings);
        const QString minutes = QString::fromLatin1(SettingsKeys::refreshMinutes);
        const QString endpoint = QString::fromLatin1(SettingsKeys::endpointURL);

        writeSetting(notify, false);
        writeSetting(minutes, 15);
        writeSetting(endpoint, QStringLiteral(" https://example.test/api, v2 \n"));
        QCOMPARE(readBoolSetting(notify), false);
        QCOMPARE(readIntSetting(minutes), 15);
        QCOMPARE(readStringSetting(endpoint), QStringLiteral(" https://example.test/api, v2 \n"));

        writeSetting(minutes, QStringLiteral("10m"));
        QCOMPARE(readIntSetting(minutes), 10);
        writeSetting(notify, 1);
        QCOMPARE(readBoolSetting(notify), true);

        QFile file(settingsFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly)); // written through at once
    }

    void watcherSeesOtherProcessesWrites()
    {
        const QString minutes = QString::fromLatin1(SettingsKeys::refreshMinutes);
        // The folder does not exist yet: the watcher makes it so it can watch it.
        SettingsWatcher watcher;
        QVERIFY(QDir(m_config->path() + QStringLiteral("/pinnet")).exists());
        QSignalSpy changed(&watcher, &SettingsWatcher::changed);

        writeSetting(minutes, 5); // caches the file in this process's QSettings
        QCOMPARE(readIntSetting(minutes), 5);

        // A save by another program: new file renamed over the old one.
        writeFromOutside(settingsFilePath(), "[General]\nrefreshMinutes=15\n", true);
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 1, 5000);
        QCOMPARE(readIntSetting(minutes), 15);

        // Another replace, while someone still holds the old file open, so it lingers
        // (and the watch on it with it) after the new one has taken its name.
        changed.clear();
        QFile reader(settingsFilePath());
        QVERIFY(reader.open(QIODevice::ReadOnly));
        writeFromOutside(settingsFilePath(), "[General]\nrefreshMinutes=300\n", true);
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 1, 5000);
        QCOMPARE(readIntSetting(minutes), 300);

        // An editor writing in place.
        changed.clear();
        writeFromOutside(settingsFilePath(), "[General]\nrefreshMinutes=30\n", false);
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 1, 5000);
        QCOMPARE(readIntSetting(minutes), 30);
    }

    void ownWritesAreAnnounced()
    {
        QSignalSpy changed(&SettingsWatcher::shared(), &SettingsWatcher::changed);
        writeSetting(QString::fromLatin1(SettingsKeys::menuBarAmbient), QStringLiteral("focus"));
        QCOMPARE(changed.count(), 1); // at once, not after a trip through the file system
    }

    void tickerReadsItsClockOnEachTick()
    {
        double clock = 1000.0;
        Ticker ticker([&clock] { return clock; }, 1h);
        QCOMPARE(ticker.now(), 1000.0);
        QSignalSpy spy(&ticker, &Ticker::nowChanged);

        clock = 1030.0;
        ticker.tick();
        QCOMPARE(ticker.now(), 1030.0);
        QCOMPARE(spy.count(), 1);

        ticker.tick(); // the same instant again is no change
        QCOMPARE(spy.count(), 1);
    }

    void tickerTimerDrivesTicks()
    {
        double clock = 0.0;
        Ticker ticker([&clock] { return clock += 30.0; }, 10ms);
        QSignalSpy spy(&ticker, &Ticker::nowChanged);
        QVERIFY(spy.wait(5000));
        QVERIFY(ticker.now() >= 60.0);
    }

    void defaultTickerIsTheSystemClockEveryThirtySeconds()
    {
        Ticker ticker;
        QCOMPARE(ticker.period(), 30000ms);
        const double wall = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        QVERIFY(qAbs(ticker.now() - wall) < 5.0); // seconds, not milliseconds
        QVERIFY(qAbs(Ticker::systemNow() - wall) < 5.0);
    }

private:
    std::unique_ptr<QTemporaryDir> m_config;
};

QTEST_GUILESS_MAIN(SettingsClockTest)
#include "settings_clock_test.moc"
