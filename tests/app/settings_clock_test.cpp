// The persisted settings (defaults, the wrong-type rule, seeing other processes' writes)
// and the shared clock.

#include "app/settings.h"
#include "app/ticker.h"
#include "support/sandbox.h"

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

    QString path() const { return m_config->filePath(QStringLiteral("pinnet/pinnet.conf")); }

private Q_SLOTS:
    void init()
    {
        m_config = std::make_unique<QTemporaryDir>();
        QVERIFY(m_config->isValid());
    }

    void defaultFilePathFollowsXdgConfigHome()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
        QCOMPARE(Settings::defaultFilePath(), path());
    }

    void defaultsHoldWithNothingStored()
    {
        const Settings settings(path());
        QCOMPARE(settings.value(Keys::endpointURL), QString());
        QCOMPARE(settings.value(Keys::refreshMinutes), 10);
        QCOMPARE(settings.value(Keys::menuBarAmbient), QStringLiteral("habits"));
        QCOMPARE(settings.value(Keys::notifyBeforeMeetings), true);
        for (const auto &key : {Keys::collapsedEvents, Keys::collapsedHabits, Keys::collapsedChores,
                                Keys::collapsedSpending})
            QCOMPARE(settings.value(key), false);
        QVERIFY(!settings.contains(Setting::endpointURL));
    }

    // What a hand-edited or foreign file holds, read through AppStorageBacked: only a
    // value of the key's own type counts, anything else is the default.
    void wrongTypeReadsAsDefault_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QVariant>("expected");

        const int notify = int(Setting::notifyBeforeMeetings);
        const int collapsed = int(Setting::collapsedEvents);
        const int minutes = int(Setting::refreshMinutes);
        const int ambient = int(Setting::menuBarAmbient);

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
        QFETCH(int, key);
        QFETCH(QByteArray, stored);
        QFETCH(QVariant, expected);

        QDir().mkpath(m_config->path() + QStringLiteral("/pinnet"));
        const Setting setting = Setting(key);
        writeFromOutside(path(),
                         "[General]\n" + QByteArray(Settings::name(setting)) + '=' + stored + '\n',
                         false);
        const Settings settings(path());
        switch (setting) {
        case Setting::notifyBeforeMeetings:
            QCOMPARE(AppStorageBacked<bool>(settings, Keys::notifyBeforeMeetings).wrappedValue(),
                     expected.toBool());
            break;
        case Setting::collapsedEvents:
            QCOMPARE(settings.value(Keys::collapsedEvents), expected.toBool());
            break;
        case Setting::refreshMinutes:
            QCOMPARE(AppStorageBacked<int>(settings, Keys::refreshMinutes).wrappedValue(),
                     expected.toInt());
            break;
        default:
            QCOMPARE(AppStorageBacked<QString>(settings, Keys::menuBarAmbient).wrappedValue(),
                     expected.toString());
        }
    }

    // Inside one process QSettings hands back what was stored (a bool, an int) rather
    // than text: the typed reads must agree with what the file will say.
    void writesReadBackTyped()
    {
        Settings settings(path());
        settings.setValue(Keys::notifyBeforeMeetings, false);
        settings.setValue(Keys::refreshMinutes, 15);
        settings.setValue(Keys::endpointURL, QStringLiteral(" https://example.test/api, v2 \n"));
        QCOMPARE(settings.value(Keys::notifyBeforeMeetings), false);
        QCOMPARE(settings.value(Keys::refreshMinutes), 15);
        QCOMPARE(settings.value(Keys::endpointURL),
                 QStringLiteral(" https://example.test/api, v2 \n"));

        // Another reader of the same file sees the same values.
        const Settings other(path());
        QCOMPARE(other.value(Keys::notifyBeforeMeetings), false);
        QCOMPARE(other.value(Keys::refreshMinutes), 15);
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadOnly)); // written through at once
    }

    void watcherSeesOtherProcessesWrites()
    {
        // The folder does not exist yet: the settings make it so they can watch it.
        Settings settings(path());
        QVERIFY(QDir(m_config->path() + QStringLiteral("/pinnet")).exists());
        QSignalSpy changed(&settings, &Settings::refreshMinutesChanged);
        QSignalSpy any(&settings, &Settings::changed);

        settings.setValue(Keys::refreshMinutes, 5); // caches the file in this process's QSettings
        QCOMPARE(settings.value(Keys::refreshMinutes), 5);
        QCOMPARE(changed.count(), 1);
        changed.clear();
        any.clear();

        // A save by another program: new file renamed over the old one.
        writeFromOutside(path(), "[General]\nrefreshMinutes=15\n", true);
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 1, 5000);
        QCOMPARE(settings.value(Keys::refreshMinutes), 15);
        QCOMPARE(any.count(), changed.count()); // no other key changed
        QCOMPARE(any.constFirst().constFirst().value<Setting>(), Setting::refreshMinutes);

        // Another replace, while someone still holds the old file open, so it lingers
        // (and the watch on it with it) after the new one has taken its name.
        changed.clear();
        QFile reader(path());
        QVERIFY(reader.open(QIODevice::ReadOnly));
        writeFromOutside(path(), "[General]\nrefreshMinutes=300\n", true);
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 1, 5000);
        QCOMPARE(settings.value(Keys::refreshMinutes), 300);

        // An editor writing in place.
        changed.clear();
        writeFromOutside(path(), "[General]\nrefreshMinutes=30\n", false);
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 1, 5000);
        QCOMPARE(settings.value(Keys::refreshMinutes), 30);
    }

    void ownWritesAreAnnouncedPerKey()
    {
        Settings settings(path());
        QSignalSpy ambient(&settings, &Settings::menuBarAmbientChanged);
        QSignalSpy minutes(&settings, &Settings::refreshMinutesChanged);
        settings.setValue(Keys::menuBarAmbient, QStringLiteral("focus"));
        QCOMPARE(ambient.count(), 1); // at once, not after a trip through the file system
        QCOMPARE(minutes.count(), 0);

        settings.setValue(Keys::menuBarAmbient, QStringLiteral("focus")); // no change, no news
        settings.setValue(Keys::refreshMinutes, 10); // the default, stored: still 10 as read
        QTest::qWait(50);                            // let the file watch report the writes
        QCOMPARE(ambient.count(), 1);
        QCOMPARE(minutes.count(), 0);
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
        QVERIFY(qAbs(systemNow() - wall) < 5.0);
    }

private:
    std::unique_ptr<QTemporaryDir> m_config;
};

QTEST_GUILESS_MAIN(SettingsClockTest)
#include "settings_clock_test.moc"
