#pragma once

// The persisted settings: one INI file, $XDG_CONFIG_HOME/pinnet/pinnet.conf, with these
// keys. A value that does not read as the key's type reads as the default.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

class QFileSystemWatcher;

namespace pinnet {

namespace SettingsKeys {
inline constexpr const char *endpointURL = "endpointURL";                   // text, ""
inline constexpr const char *refreshMinutes = "refreshMinutes";             // integer, 10
inline constexpr const char *menuBarAmbient = "menuBarAmbient";             // text, "habits"
inline constexpr const char *notifyBeforeMeetings = "notifyBeforeMeetings"; // boolean, true
inline constexpr const char *collapsedEvents = "section.collapsed.events";
inline constexpr const char *collapsedHabits = "section.collapsed.habits";
inline constexpr const char *collapsedChores = "section.collapsed.chores";
inline constexpr const char *collapsedSpending = "section.collapsed.spending";
} // namespace SettingsKeys

QString settingsFilePath();

// The default of a key of the table above (an invalid QVariant for unknown keys).
QVariant settingDefault(const QString &key);

// Raw access (an invalid QVariant when nothing is stored); reads see what another
// process or window wrote. A raw value may be a QString ("true", "10") once it has been
// through the file: prefer the typed reads.
QVariant readSetting(const QString &key);
// Stores and flushes at once, then tells SettingsWatcher::shared().
void writeSetting(const QString &key, const QVariant &value);

// Typed reads with the table's default, by the same rule as AppStorageBacked.
bool readBoolSetting(const QString &key);
int readIntSetting(const QString &key);
QString readStringSetting(const QString &key);

// Read-only typed access to one setting (bool, int, QString). Booleans are only "true"
// and "false"; integers only decimal digits with an optional leading '-' (clamped to
// the range of int); anything else, or nothing stored, reads as defaultValue.
template <typename T>
class AppStorageBacked
{
public:
    AppStorageBacked(QString key, T defaultValue)
        : m_key(std::move(key)), m_default(std::move(defaultValue))
    {
    }
    QString key() const { return m_key; }
    T defaultValue() const { return m_default; }
    T wrappedValue() const;

private:
    QString m_key;
    T m_default;
};

extern template class AppStorageBacked<bool>;
extern template class AppStorageBacked<int>;
extern template class AppStorageBacked<QString>;

// Announces a change of any setting, also one written by another process. Watches the
// file at settingsFilePath() as it is when the watcher is made.
class SettingsWatcher : public QObject
{
    Q_OBJECT
public:
    explicit SettingsWatcher(QObject *parent = nullptr);
    // Lives as long as the application object (needs one).
    static SettingsWatcher &shared();
    void notifyWritten(); // called by writeSetting in this process

Q_SIGNALS:
    void changed();

private:
    void watch();
    void settle();
    QByteArray contents() const;

    QString m_path;
    QFileSystemWatcher *m_watcher;
    QTimer m_settle;       // coalesces the burst of events one save makes
    QByteArray m_lastSeen; // file contents last announced
};

} // namespace pinnet
