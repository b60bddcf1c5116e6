// The persisted settings (defaults, the wrong-type rule, seeing other processes' writes)
// and the shared clock.

#include "app/settings.h"
#include "app/ticker.h"
#include "support/sandbox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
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
    // The text and the path arrive as shell arguments instead of being pasted into the script, so
    // quotes, semicolons and backslashes reach the file unchanged, and printf '%s' adds no line
    // break. The first form puts a new file under the old name; the second truncates and rewrites
    // the existing one. Neither creates the folder.
    const QString script =
        replace ? QStringLiteral("printf '%s' \"$1\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"")
                : QStringLiteral("printf '%s' \"$1\" > \"$2\"");
    QProcess sh;
    // The "sh" after the script fills $0, which makes the text $1 and the path $2.
    sh.start(QStringLiteral("sh"),
             {QStringLiteral("-c"), script, QStringLiteral("sh"), QString::fromUtf8(text), path});
    // Waiting here does not run the event loop, so a test that expects a change signal must run it
    // afterwards.
    QVERIFY(sh.waitForFinished(10000));
    QCOMPARE(sh.exitCode(), 0);
}

} // namespace

// The tests share no file: each run starts from a new temporary folder, in which the "pinnet"
// subfolder does not exist yet. A test that writes from outside before building its Settings must
// therefore create the subfolder first. A slot ending in _data supplies the rows for the test it
// is named after.
class SettingsClockTest : public QObject
{
    Q_OBJECT

    QString path() const { return m_config->filePath(QStringLiteral("pinnet/pinnet.conf")); }

private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row. Replacing the
    // pointer also deletes the previous folder.
    void init()
    {
        m_config = std::make_unique<QTemporaryDir>();
        QVERIFY(m_config->isValid());
    }

    void defaultFilePathFollowsXdgConfigHome()
    {
        // The expected path is the variable's folder plus pinnet/pinnet.conf. The other tests hand
        // path() to the constructor explicitly.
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
        // A default does not count as stored: value() still answers for the endpoint, while
        // contains() says there is no entry.
        QVERIFY(!settings.contains(Setting::endpointURL));
    }

    // What a hand-edited or foreign file holds, read through AppStorageBacked: only a
    // value of the key's own type counts, anything else is the default.
    void wrongTypeReadsAsDefault_data()
    {
        // The key travels as a plain int and is cast back in the test; the expected value is a
        // QVariant because its type differs from key to key.
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QVariant>("expected");

        // The two bool keys have opposite defaults, true for notify and false for collapsed. That
        // lets a row tell a rejected text from a leniently read one: "yes" on collapsed must give
        // false, and "0" on notify must give true.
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
        // The accepted spellings are case-sensitive.
        QTest::newRow("bool capitalised") << collapsed << QByteArray("True") << QVariant(false);
        // An entry with nothing after the equals sign is no bool either, so the default applies
        // even though the key is present.
        QTest::newRow("bool empty") << notify << QByteArray("") << QVariant(true);
        QTest::newRow("int") << minutes << QByteArray("30") << QVariant(30);
        QTest::newRow("int negative") << minutes << QByteArray("-5") << QVariant(-5);
        // Read by its leading digits, "15m" would be 15, not the default.
        QTest::newRow("int with unit") << minutes << QByteArray("15m") << QVariant(10);
        // A leading minus is accepted, as in the "-5" row, but a leading plus is not.
        QTest::newRow("int plus sign") << minutes << QByteArray("+5") << QVariant(10);
        QTest::newRow("int fraction") << minutes << QByteArray("5.0") << QVariant(10);
        QTest::newRow("int exponent") << minutes << QByteArray("1e3") << QVariant(10);
        QTest::newRow("int bool") << minutes << QByteArray("true") << QVariant(10);
        QTest::newRow("int list") << minutes << QByteArray("5, 6") << QVariant(10);
        // A whole number that is too large is still of the right type, so it is clamped to the
        // nearest int instead of falling back to 10.
        QTest::newRow("int beyond 64 bits")
            << minutes << QByteArray("123456789012345678901234567890")
            << QVariant(std::numeric_limits<int>::max());
        // This one fits in 64 bits but not in an int. Keeping just its low 32 bits would give
        // -1410065407, so the row tells clamping from truncation.
        QTest::newRow("int beyond int")
            << minutes << QByteArray("-9999999999") << QVariant(std::numeric_limits<int>::min());
        QTest::newRow("text") << ambient << QByteArray("focus")
                              << QVariant(QStringLiteral("focus"));
        // A comma is part of a text, as in an endpoint's query.
        QTest::newRow("text with a comma")
            << ambient << QByteArray("focus, chores") << QVariant(QStringLiteral("focus, chores"));
        // The outer quotes belong to the file's syntax and are not part of the value.
        QTest::newRow("text quoted")
            << ambient << QByteArray("\"chores\"") << QVariant(QStringLiteral("chores"));
    }

    void wrongTypeReadsAsDefault()
    {
        QFETCH(int, key);
        QFETCH(QByteArray, stored);
        QFETCH(QVariant, expected);

        QDir().mkpath(m_config->path() + QStringLiteral("/pinnet"));
        const Setting setting = Setting(key);
        // The entry must be on disk before the Settings below is built. For the "int with unit"
        // row the file reads "[General]", then "refreshMinutes=15m".
        writeFromOutside(path(),
                         "[General]\n" + QByteArray(Settings::name(setting)) + '=' + stored + '\n',
                         false);
        const Settings settings(path());
        // The row picks its key at run time, but the typed keys fix their value type at compile
        // time, so each needs its own branch. The default branch reads menuBarAmbient; a row for
        // another key needs a case of its own.
        switch (setting) {
        case Setting::notifyBeforeMeetings:
            QCOMPARE(AppStorageBacked<bool>(settings, Keys::notifyBeforeMeetings).wrappedValue(),
                     expected.toBool());
            break;
        case Setting::collapsedEvents:
            // Read through value() directly, so the type rule is checked on this path as well as
            // through AppStorageBacked.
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

    // The endpoint as a person types it into the file.
    void handWrittenEndpointReadsAsWritten_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("endpoint"); // null: absent

        // Shared by the bare and the quoted spelling, which must read as the same text.
        const QString list = QStringLiteral("https://h.example/api?a=1,2");
        QTest::newRow("comma") << QByteArray("[General]\nendpointURL=https://h.example/api?a=1,2\n")
                               << list;
        // QSettings takes an unquoted semicolon as the start of a comment; here it stays in the
        // value.
        QTest::newRow("semicolon")
            << QByteArray("[General]\nendpointURL=https://h.example/api;v=1\n")
            << QStringLiteral("https://h.example/api;v=1");
        // The first equals sign ends the key. Later ones, and a hash inside the value, are
        // ordinary text.
        QTest::newRow("hash and equals")
            << QByteArray("[General]\nendpointURL=https://h.example/api?k=v#today\n")
            << QStringLiteral("https://h.example/api?k=v#today");
        // Blanks around the key and around an unquoted value are dropped.
        QTest::newRow("spaces around")
            << QByteArray("[General]\n  endpointURL =  https://h.example/api \t\n")
            << QStringLiteral("https://h.example/api");
        QTest::newRow("quoted, as QSettings writes")
            << QByteArray("[General]\nendpointURL=\"https://h.example/api?a=1,2\"\n") << list;
        // Quotes protect the outer spaces, and escapes are decoded inside them: the value ends in
        // a space and a real line break.
        QTest::newRow("quoted with escapes")
            << QByteArray("[General]\nendpointURL=\" https://h.example/\\\"x\\\" \\n\"\n")
            << QStringLiteral(" https://h.example/\"x\" \n");
        // Entries ahead of any section line count as belonging to [General].
        QTest::newRow("no section line") << QByteArray("endpointURL=https://h.example/api,v2\n")
                                         << QStringLiteral("https://h.example/api,v2");
        QTest::newRow("CRLF") << QByteArray("[General]\r\nendpointURL=https://h.example/a;b\r\n")
                              << QStringLiteral("https://h.example/a;b");
        // A semicolon or hash at the start of a line makes it a comment, and the same key under
        // [Other] is a different entry. Three of the four URLs must be ignored.
        QTest::newRow("other section and comments")
            << QByteArray("; endpointURL=https://commented.example\n[Other]\n"
                          "endpointURL=https://other.example\n[General]\n"
                          "# endpointURL=https://hashed.example\nendpointURL=https://h.example\n")
            << QStringLiteral("https://h.example");
        QTest::newRow("last one wins") << QByteArray("[General]\nendpointURL=https://old.example\n"
                                                     "endpointURL=https://new.example\n")
                                       << QStringLiteral("https://new.example");
        // The null string marks an entry that must be reported as absent.
        QTest::newRow("only elsewhere")
            << QByteArray("[Other]\nendpointURL=https://other.example\n") << QString();
    }

    void handWrittenEndpointReadsAsWritten()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, endpoint);
        QDir().mkpath(m_config->path() + QStringLiteral("/pinnet"));
        writeFromOutside(path(), file, false);
        const Settings settings(path());
        // isNull() matters here, since isEmpty() could not tell an absent entry from one stored
        // with an empty text.
        QCOMPARE(settings.contains(Setting::endpointURL), !endpoint.isNull());
        QCOMPARE(settings.value(Keys::endpointURL), endpoint.isNull() ? QString() : endpoint);
    }

    // What the program writes: plain where that is unambiguous, quoted the way QSettings
    // quotes where it is not, so that QSettings, a person and we all read the same value.
    void ownWritesStayReadable_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QByteArray>("line");

        // Ampersands and further equals signs do not call for quotes.
        QTest::newRow("plain") << QStringLiteral("https://h.example/api?a=1&b=2")
                               << QByteArray("endpointURL=https://h.example/api?a=1&b=2");
        // Left bare, the comma would make QSettings read a list of two strings.
        QTest::newRow("comma") << QStringLiteral("https://h.example/api?a=1,2")
                               << QByteArray("endpointURL=\"https://h.example/api?a=1,2\"");
        QTest::newRow("semicolon") << QStringLiteral("https://h.example/api;v=1")
                                   << QByteArray("endpointURL=\"https://h.example/api;v=1\"");
        QTest::newRow("spaces and a line break")
            << QStringLiteral(" https://h.example/api \n")
            << QByteArray("endpointURL=\" https://h.example/api \\n\"");
        QTest::newRow("quote and backslash")
            << QStringLiteral("\"C:\\x\"") << QByteArray("endpointURL=\"\\\"C:\\\\x\\\"\"");
        // A hex escape takes in every hex digit that follows. The C++ literal is split because
        // "\x01b" would be the single character 0x1b. The file has the same problem, so the "b"
        // after \x1 is written as \x62.
        QTest::newRow("control character before a hex digit")
            << QStringLiteral("a\x01"
                              "b")
            << QByteArray("endpointURL=\"a\\x1\\x62\"");
        // Characters beyond ASCII go out as plain UTF-8, with neither quotes nor escapes.
        QTest::newRow("unicode") << QStringLiteral("https://bücher.example/✓")
                                 << QStringLiteral("endpointURL=https://bücher.example/✓").toUtf8();
        // Storing an empty text still writes an entry.
        QTest::newRow("empty") << QString() << QByteArray("endpointURL=");
    }

    void ownWritesStayReadable()
    {
        QFETCH(QString, endpoint);
        QFETCH(QByteArray, line);
        Settings settings(path());
        settings.setValue(Keys::endpointURL, endpoint);
        QCOMPARE(settings.value(Keys::endpointURL), endpoint);

        // The file is opened straight after setValue(), with no sync and no event loop in between,
        // so the write must have reached it by then.
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.value(0), QByteArray("[General]"));
        QVERIFY2(lines.contains(line), lines.join('|').constData());

        // An independent reader checks the quoting. Had QSettings split the value into several
        // strings, toString() would give an empty text and the comparison would fail.
        const QSettings qsettings(path(), QSettings::IniFormat);
        QCOMPARE(qsettings.value(QStringLiteral("endpointURL")).toString(), endpoint);
    }

    // A hand-kept file keeps its notes, its order and its other sections when we write.
    void writingKeepsTheRestOfTheFile()
    {
        QDir().mkpath(m_config->path() + QStringLiteral("/pinnet"));
        // The endpoint appears twice under [General] and once under [Window], so a write has to
        // deal with the duplicate without touching the other section.
        const QByteArray before =
            "; my server, see notes.txt\n[General]\nrefreshMinutes=5\n"
            "endpointURL=https://old.example\nendpointURL=https://dup.example\n"
            "\n[Window]\nendpointURL=https://not-ours.example\n";
        writeFromOutside(path(), before, false);
        Settings settings(path());
        settings.setValue(Keys::endpointURL, QStringLiteral("https://new.example"));
        settings.setValue(Keys::menuBarAmbient, QStringLiteral("focus"));

        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The two [General] endpoints have become one line in the same place, after
        // refreshMinutes. The new menuBarAmbient entry joins the end of its section, ahead of the
        // blank line that separates it from [Window].
        QCOMPARE(file.readAll(), QByteArray("; my server, see notes.txt\n[General]\n"
                                            "refreshMinutes=5\nendpointURL=https://new.example\n"
                                            "menuBarAmbient=focus\n\n[Window]\n"
                                            "endpointURL=https://not-ours.example\n"));
        QCOMPARE(settings.value(Keys::refreshMinutes), 5);
    }

    // Found by fuzzing: a rewrite took a carriage return off every other line each time.
    void writingKeepsLineEndings()
    {
        QDir().mkpath(m_config->path() + QStringLiteral("/pinnet"));
        // The middle line ends in an extra carriage return before its CRLF. Code that trims one on
        // each pass would alter this line.
        const QByteArray before = "[General]\r\nmenuBarAmbient=focus\r\r\nrefreshMinutes=5\r\n";
        writeFromOutside(path(), before, false);
        Settings settings(path());
        // Two writes, because the first adds the entry and the second replaces it; damage done by
        // each rewrite would add up.
        settings.setValue(Keys::endpointURL, QStringLiteral("https://h.example"));
        settings.setValue(Keys::endpointURL, QStringLiteral("https://h.example/v2"));
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Existing lines keep their exact bytes, while the added line ends in a bare line feed.
        QCOMPARE(file.readAll(), before + "endpointURL=https://h.example/v2\n");
        QCOMPARE(settings.value(Keys::menuBarAmbient), QStringLiteral("focus"));
        QCOMPARE(settings.value(Keys::refreshMinutes), 5);
    }

    // Inside one process QSettings hands back what was stored (a bool, an int) rather
    // than text: the typed reads must agree with what the file will say.
    void writesReadBackTyped()
    {
        Settings settings(path());
        settings.setValue(Keys::notifyBeforeMeetings, false);
        settings.setValue(Keys::refreshMinutes, 15);
        // The leading space, the comma and the trailing line break all need quoting or escaping in
        // the file, and must survive it.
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
        // Checked before anything is stored, so it is the constructor that made the folder.
        QVERIFY(QDir(m_config->path() + QStringLiteral("/pinnet")).exists());
        // One spy follows a single key and the other follows the general signal, whose argument
        // names the key that changed.
        QSignalSpy changed(&settings, &Settings::refreshMinutesChanged);
        QSignalSpy any(&settings, &Settings::changed);

        settings.setValue(Keys::refreshMinutes, 5); // caches the file in this process's QSettings
        QCOMPARE(settings.value(Keys::refreshMinutes), 5);
        QCOMPARE(changed.count(), 1);
        // Cleared so that the signals of our own write cannot satisfy the wait below.
        changed.clear();
        any.clear();

        // A save by another program: new file renamed over the old one.
        writeFromOutside(path(), "[General]\nrefreshMinutes=15\n", true);
        // The wait runs the event loop, which lets the report of the outside write arrive. A lower
        // bound is used because the number of signals is not what is being tested.
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 1, 5000);
        QCOMPARE(settings.value(Keys::refreshMinutes), 15);
        QCOMPARE(any.count(), changed.count()); // no other key changed
        QCOMPARE(any.constFirst().constFirst().value<Setting>(), Setting::refreshMinutes);

        // Another replace, while someone still holds the old file open, so it lingers
        // (and the watch on it with it) after the new one has taken its name.
        changed.clear();
        // Opened before the replace and left open until the test ends, so the old file outlives
        // its name.
        QFile reader(path());
        QVERIFY(reader.open(QIODevice::ReadOnly));
        writeFromOutside(path(), "[General]\nrefreshMinutes=300\n", true);
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 1, 5000);
        QCOMPARE(settings.value(Keys::refreshMinutes), 300);

        // An editor writing in place.
        changed.clear();
        // This write keeps the file that the last rename put in place, so it is noticed only if
        // changes to that newer file are being followed.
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
        // The counts must not have moved: a file report about our own write brings no second
        // announcement, since the values read are the same as before.
        QCOMPARE(ambient.count(), 1);
        QCOMPARE(minutes.count(), 0);
    }

    void tickerReadsItsClockOnEachTick()
    {
        // The ticker's clock refers to this variable, so the test sets the time by assigning to
        // it. The one-hour period keeps the timer from interfering with the explicit tick() calls.
        double clock = 1000.0;
        Ticker ticker([&clock] { return clock; }, 1h);
        // The clock is already read at construction, before any tick.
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
        // Each read moves the clock on by 30: the first returns 30 and the second 60. A time of at
        // least 60 after the signal therefore needs a further read beyond the first, made here by
        // the timer while spy.wait() runs the event loop.
        Ticker ticker([&clock] { return clock += 30.0; }, 10ms);
        QSignalSpy spy(&ticker, &Ticker::nowChanged);
        QVERIFY(spy.wait(5000));
        QVERIFY(ticker.now() >= 60.0);
    }

    void defaultTickerIsTheSystemClockEveryThirtySeconds()
    {
        Ticker ticker;
        QCOMPARE(ticker.period(), 30000ms);
        // Qt gives milliseconds, so they are divided down to seconds. The five-second margin
        // absorbs a slow run but not a mix-up of units, which would be off by a factor of a
        // thousand.
        const double wall = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        QVERIFY(qAbs(ticker.now() - wall) < 5.0); // seconds, not milliseconds
        QVERIFY(qAbs(systemNow() - wall) < 5.0);
    }

private:
    // Owns the current folder, which is removed from disk when the object is destroyed.
    std::unique_ptr<QTemporaryDir> m_config;
};

// Provides an application object without a GUI, so no display is needed while timers, signals and
// processes still work. The include after it brings in the moc output that a Q_OBJECT class
// defined in a .cpp file requires.
QTEST_GUILESS_MAIN(SettingsClockTest)
#include "settings_clock_test.moc"
