// Launch at login over an XDG autostart folder of its own: what each kind of entry reads as,
// when setEnabled leaves the folder alone, how failures read, and that the entry written
// starts this program from any path when the desktop's own launcher reads it.

#include "settings/desktop_entry.h"
#include "settings/login_item_service.h"
#include "support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace pinnet;

// Runs the login item against real files below a temporary folder that is new for each test and
// data row. A fixture entry is written there, an item built on the same paths reads or changes it,
// and the outcome is checked by asking the item again or reading the file. The path helpers depend
// on init() having made the root. One test goes further and has the desktop tools validate and
// launch the written entry; the last looks at the default paths without writing.
Q_DECLARE_METATYPE(pinnet::LoginItemStatus)

namespace {

// Counts the platform calls setEnabled makes, and makes them.
class CountingLoginItem final : public XdgAutostartLoginItem
{
public:
    using XdgAutostartLoginItem::XdgAutostartLoginItem;
    int registers = 0;
    int unregisters = 0;

protected:
    // Counting comes first and the real work still follows, so a test can check both the number of
    // calls and what they left on disk.
    LoginItemResult registerItem() override
    {
        ++registers;
        return XdgAutostartLoginItem::registerItem();
    }
    LoginItemResult unregisterItem() override
    {
        ++unregisters;
        return XdgAutostartLoginItem::unregisterItem();
    }
};

bool writeFile(const QString &path, const QByteArray &contents, bool executable = false)
{
    // The result can be ignored: if the folder could not be made, opening the file fails as well.
    // Making the parents here lets callers write to any depth.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // WriteOnly empties an existing file first; a short write counts as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) return false;
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup |
                            QFile::ExeOther);
    return true;
}

} // namespace

class LoginItemTest : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that init() can replace it; dropping the old folder deletes it with all
    // that a test left inside.
    std::unique_ptr<QTemporaryDir> m_root;

    // Only a path. Neither init() nor the "absent" fixture makes the folder, so the rows without
    // an entry also cover a missing autostart folder.
    QString folder() const { return m_root->filePath(QStringLiteral("autostart")); }
    QString entry() const { return folder() + QStringLiteral("/pinnet.desktop"); }
    QString program() const { return m_root->filePath(QStringLiteral("bin/pinnet")); }
    XdgAutostartLoginItem::Options options() const { return {folder(), program()}; }

    // "%P" in an entry stands for the path of the fixture's program, quoted.
    QByteArray entryText(QByteArray text) const
    {
        // The path goes through the program's own quoting, so the fixture stays valid wherever the
        // temporary folder lies. Text without the mark passes unchanged, as in the rows that name
        // a missing program.
        return text.replace("%P", DesktopEntry::execValue({program()}).toUtf8());
    }

    // "absent" leaves the folder empty, "folder" makes the entry a folder; else an entry.
    void prepare(const QByteArray &initial)
    {
        if (initial == "absent") return;
        if (initial == "folder") {
            QVERIFY(QDir().mkpath(entry()));
            // A file inside keeps the folder from being removed as an empty one, which the removal
            // failure further down depends on.
            QVERIFY(writeFile(entry() + QStringLiteral("/keep"), "x"));
            return;
        }
        QVERIFY(writeFile(entry(), entryText(initial)));
    }

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        // The program has to exist, or each entry that names it would read as notFound.
        QVERIFY(writeFile(program(), "#!/bin/sh\nexit 0\n", true));
    }

    // The rows also fix which finding wins. No entry at all is notRegistered; an entry whose
    // program cannot be made out or found is notFound, even if it is switched off too; either
    // switch then gives requiresApproval; what remains is enabled.
    void status_data()
    {
        QTest::addColumn<QByteArray>("initial");
        QTest::addColumn<LoginItemStatus>("expected");
        const QByteArray head = "[Desktop Entry]\nType=Application\nName=Pinnet\n";
        QTest::newRow("no entry") << QByteArray("absent") << LoginItemStatus::notRegistered;
        QTest::newRow("on") << head + "Exec=%P\n" << LoginItemStatus::enabled;
        QTest::newRow("switches written on")
            << head + "Exec=%P\nHidden=false\nX-GNOME-Autostart-enabled=true\n"
            << LoginItemStatus::enabled;
        QTest::newRow("hidden") << head + "Exec=%P\nHidden=true\n"
                                << LoginItemStatus::requiresApproval;
        QTest::newRow("GNOME's switch off") << head + "Exec=%P\nX-GNOME-Autostart-enabled=false\n"
                                            << LoginItemStatus::requiresApproval;
        // Spaces round the equals sign belong neither to the key nor to the value, so both Exec
        // and the switch are still recognised.
        QTest::newRow("spaces round the equals sign") << head + "Exec = %P\nHidden = true\n"
                                                      << LoginItemStatus::requiresApproval;
        // Only the main group counts: the same key under an action's heading says nothing about
        // starting at login.
        QTest::newRow("switch in another group")
            << head + "Exec=%P\n\n[Desktop Action settings]\nHidden=true\n"
            << LoginItemStatus::enabled;
        QTest::newRow("a translation is not the key") << head + "Exec=%P\nHidden[de]=true\n"
                                                      << LoginItemStatus::enabled;
        QTest::newRow("program gone") << head + "Exec=\"/nonexistent/pinnet\"\n"
                                      << LoginItemStatus::notFound;
        // Only the first word is looked up as a program; the rest are its arguments. A name
        // without a slash is searched for on PATH.
        QTest::newRow("bare name on PATH") << head + "Exec=sh -c true\n"
                                           << LoginItemStatus::enabled;
        QTest::newRow("bare name nowhere") << head + "Exec=pinnet-that-is-not-installed\n"
                                           << LoginItemStatus::notFound;
        QTest::newRow("no Exec") << head << LoginItemStatus::notFound;
        // /bin/sh exists, so the result comes from the quoting that cannot be parsed and not from
        // a missing program.
        QTest::newRow("quote left open") << head + "Exec=\"/bin/sh\n" << LoginItemStatus::notFound;
        // Turning the toggle off and on fixes both; that is the hint to give.
        QTest::newRow("gone and switched off") << head + "Exec=/nonexistent/pinnet\nHidden=true\n"
                                               << LoginItemStatus::notFound;
        // Something stands at the path but cannot be read as an entry, which is told apart from
        // having none.
        QTest::newRow("a folder where the entry goes")
            << QByteArray("folder") << LoginItemStatus::notFound;
    }

    void status()
    {
        QFETCH(QByteArray, initial);
        QFETCH(LoginItemStatus, expected);
        prepare(initial);
        const XdgAutostartLoginItem item(options());
        QCOMPARE(item.status(), expected);
        // An entry that is switched off or broken does not count as enabled, though it exists.
        QCOMPARE(item.isEnabled(), expected == LoginItemStatus::enabled);
    }

    // The counts follow one rule: enabling acts unless the status is already enabled, and
    // disabling acts unless it is notRegistered. No row expects both calls, so enabling over an
    // old entry does not remove it first.
    void setEnabled_data()
    {
        QTest::addColumn<QByteArray>("initial");
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<int>("registers");
        QTest::addColumn<int>("unregisters");
        QTest::addColumn<LoginItemStatus>("after");
        const QByteArray on = "[Desktop Entry]\nType=Application\nName=Pinnet\nExec=%P\n";
        const QByteArray off = on + "Hidden=true\n";
        const QByteArray gnomeOff = on + "X-GNOME-Autostart-enabled=false\n";
        const QByteArray gone = "[Desktop Entry]\nType=Application\nExec=/nonexistent/pinnet\n";
        const QByteArray absent = "absent";
        using S = LoginItemStatus;
        // Already so: the folder is left alone.
        QTest::newRow("enable when on") << on << true << 0 << 0 << S::enabled;
        QTest::newRow("disable when absent") << absent << false << 0 << 0 << S::notRegistered;
        QTest::newRow("enable when absent") << absent << true << 1 << 0 << S::enabled;
        QTest::newRow("disable when on") << on << false << 0 << 1 << S::notRegistered;
        // Written anew: the desktop's switch-off goes with the old entry.
        QTest::newRow("enable when hidden") << off << true << 1 << 0 << S::enabled;
        QTest::newRow("enable when GNOME's off") << gnomeOff << true << 1 << 0 << S::enabled;
        // The desktop would not start this entry anyway, yet it is still deleted: off means no
        // entry, not a hidden one.
        QTest::newRow("disable when hidden") << off << false << 0 << 1 << S::notRegistered;
        // The new entry names the program from the options, so a path left over from an earlier
        // place is put right.
        QTest::newRow("enable when gone") << gone << true << 1 << 0 << S::enabled;
        QTest::newRow("disable when gone") << gone << false << 0 << 1 << S::notRegistered;
    }

    void setEnabled()
    {
        QFETCH(QByteArray, initial);
        QFETCH(bool, wanted);
        QFETCH(int, registers);
        QFETCH(int, unregisters);
        QFETCH(LoginItemStatus, after);
        prepare(initial);
        CountingLoginItem item(options());
        const LoginItemResult result = item.setEnabled(wanted);
        QVERIFY2(result.ok(), qPrintable(result.error.value_or(QString())));
        QCOMPARE(item.registers, registers);
        QCOMPARE(item.unregisters, unregisters);
        QCOMPARE(item.status(), after);
        if (after == LoginItemStatus::enabled) {
            QFile written(entry());
            QVERIFY(written.open(QIODevice::ReadOnly));
            // Compared only when this call wrote the file. In "enable when on" it still holds the
            // fixture's text, which need not match what the item would write.
            if (registers) QCOMPARE(written.readAll(), item.entryContents());
        }
    }

    // The status after a failure is the one the blocker itself causes. Below a plain file no entry
    // can exist, hence notRegistered; a folder in the entry's place stays there, hence notFound.
    void failuresSayWhereAndWhy_data()
    {
        QTest::addColumn<QString>("blocker"); // what stands in the way
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<LoginItemStatus>("after");
        QTest::newRow("folder cannot be made")
            << QStringLiteral("file at folder") << true << LoginItemStatus::notRegistered;
        QTest::newRow("entry cannot be written")
            << QStringLiteral("folder at entry") << true << LoginItemStatus::notFound;
        // Disabling gets as far as trying to remove it because notFound is not notRegistered.
        QTest::newRow("entry cannot be removed")
            << QStringLiteral("folder at entry") << false << LoginItemStatus::notFound;
    }

    // Root ignores permissions, so the way is blocked by a file or folder of the wrong kind.
    void failuresSayWhereAndWhy()
    {
        QFETCH(QString, blocker);
        QFETCH(bool, wanted);
        QFETCH(LoginItemStatus, after);
        if (blocker == QLatin1String("file at folder"))
            QVERIFY(writeFile(folder(), "not a folder"));
        else
            prepare("folder");
        XdgAutostartLoginItem item(options());
        const LoginItemResult result = item.setEnabled(wanted);
        QVERIFY(!result.ok());
        const QString error = result.error.value_or(QString());
        // Names the place, so the person knows what to look at.
        QVERIFY2(error.contains(blocker == QLatin1String("file at folder") ? folder() : entry()),
                 qPrintable(error));
        QCOMPARE(item.status(), after);
    }

    // The entry as GNOME, Xfce and others read it (GLib's launcher) starts the program at
    // whatever path it lives, and passes the desktop-entry validator.
    void entryStartsThisProgramFromAnyPath_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<bool>("glibLaunches");
        QTest::newRow("plain") << QStringLiteral("bin") << true;
        QTest::newRow("spaces") << QStringLiteral("My Programs/Pinnet build") << true;
        // Quotes, dollar signs and backticks have to be escaped inside a quoted Exec argument;
        // unescaped, they would end it or be rejected.
        QTest::newRow("quotes and dollars") << QStringLiteral("it's \"$HOME\" `here`") << true;
        // The path holds one backslash and later two in a row. Exec quoting and the string value
        // format each escape backslashes, so leaving out either layer changes the path.
        QTest::newRow("backslash") << QStringLiteral("back\\slash\\\\twice") << true;
        QTest::newRow("shell characters") << QStringLiteral("a;b&c|d<e>f*g?h#i(j)~k") << true;
        // The tab has to be escaped in the value, and the equals sign shows that only the first
        // one in a line separates key and value.
        QTest::newRow("tab and equals") << QStringLiteral("a\tb=c") << true;
        // Written as %% as the format asks; GLib looks for the program before it undoes
        // that, so only the validator and our own reading can check it.
        QTest::newRow("percent, not a field code") << QStringLiteral("100%f done %%") << false;
    }

    void entryStartsThisProgramFromAnyPath()
    {
        QFETCH(QString, folderName);
        QFETCH(bool, glibLaunches);
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        const QString validate =
            QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        QVERIFY2(!gio.isEmpty() && !validate.isEmpty(),
                 "needs gio and desktop-file-validate (scripts/deps)");

        // Lies directly in the root and not in the oddly named folder, so its path can stand
        // between single quotes in the script.
        const QString marker = m_root->filePath(QStringLiteral("started"));
        const QString path = m_root->filePath(folderName + QStringLiteral("/pinnet"));
        // The program notes the path it was started as.
        QVERIFY(
            writeFile(path, "#!/bin/sh\nprintf '%s' \"$0\" > '" + marker.toUtf8() + "'\n", true));
        // Not options(), as the entry must name the program at the odd path and not the fixture's.
        XdgAutostartLoginItem item({folder(), path});
        const LoginItemResult result = item.setEnabled(true);
        QVERIFY2(result.ok(), qPrintable(result.error.value_or(QString())));
        // Reading the entry back undoes the escaping and finds the file, which is how the percent
        // row gets its check.
        QCOMPARE(item.status(), LoginItemStatus::enabled);

        QProcess validator;
        validator.start(validate, {entry()});
        QVERIFY(validator.waitForFinished(10000));
        QVERIFY2(validator.exitCode() == 0, validator.readAllStandardOutput().constData());
        if (!glibLaunches) return;

        QProcess launcher;
        launcher.start(gio, {QStringLiteral("launch"), entry()});
        QVERIFY(launcher.waitForFinished(10000));
        QVERIFY2(launcher.exitCode() == 0, launcher.readAllStandardError().constData());
        // gio returns once the program is spawned; its note follows.
        const auto note = [&marker] {
            // Until the program has written its note this gives a null string, which differs from
            // the path and keeps the wait below going.
            QFile file(marker);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        // The script records the name it was started under, so equality shows that the launcher
        // decoded the entry to exactly this path. Polling also gets past a note that is only half
        // written.
        QTRY_COMPARE_WITH_TIMEOUT(note(), path, 10000);
    }

    void defaultsAreTheUsersFolderAndThisProgram()
    {
        const XdgAutostartLoginItem item;
        // The expected path is built from the environment, so XDG_CONFIG_HOME has to be set for
        // this process.
        QCOMPARE(item.entryPath(), qEnvironmentVariable("XDG_CONFIG_HOME") +
                                       QStringLiteral("/autostart/pinnet.desktop"));
        const QHash<QString, QString> keys = DesktopEntry::readMainGroup(item.entryContents());
        // Undoes the writing in reverse order: the raw value is unescaped as a string first, and
        // only then split into words by the Exec rules.
        const std::optional<QStringList> exec = DesktopEntry::parseExec(
            DesktopEntry::unescapeValue(keys.value(QStringLiteral("Exec"))));
        QVERIFY(exec);
        // A list of exactly one word: the entry starts this program without arguments.
        QCOMPARE(*exec, QStringList{QCoreApplication::applicationFilePath()});
    }
};

// Creates the QCoreApplication that applicationFilePath() needs, without asking for a display.
QTEST_GUILESS_MAIN(LoginItemTest)
#include "login_item_test.moc"
