#pragma once

// The persisted settings: one INI file ($XDG_CONFIG_HOME/pinnet/pinnet.conf for the program)
// holding the keys declared below, each once, with its type and default. A value reads back
// exactly as written after "key=" (commas and semicolons included; see ini_file.h). Everything
// reads and writes them through one Settings object, which announces every change of a key, also
// one written by another process or by hand.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <optional>

class QFileSystemWatcher;

namespace pinnet {

enum class Setting {
    endpointURL,
    refreshMinutes,
    menuBarAmbient,
    notifyBeforeMeetings,
    collapsedEvents,
    collapsedHabits,
    collapsedChores,
    collapsedSpending,
};

// One persisted key: its name in the file, its value type (bool, int or QString) and the
// value it reads as when nothing usable is stored.
template <typename T> struct SettingKey
{
    Setting id;
    const char *name;
    T defaultValue;
};

namespace Keys {
inline const SettingKey<QString> endpointURL{Setting::endpointURL, "endpointURL", QString()};
inline const SettingKey<int> refreshMinutes{Setting::refreshMinutes, "refreshMinutes", 10};
inline const SettingKey<QString> menuBarAmbient{Setting::menuBarAmbient, "menuBarAmbient",
                                                QStringLiteral("habits")};
inline const SettingKey<bool> notifyBeforeMeetings{Setting::notifyBeforeMeetings,
                                                   "notifyBeforeMeetings", true};
inline const SettingKey<bool> collapsedEvents{Setting::collapsedEvents, "section.collapsed.events",
                                              false};
inline const SettingKey<bool> collapsedHabits{Setting::collapsedHabits, "section.collapsed.habits",
                                              false};
inline const SettingKey<bool> collapsedChores{Setting::collapsedChores, "section.collapsed.chores",
                                              false};
inline const SettingKey<bool> collapsedSpending{Setting::collapsedSpending,
                                                "section.collapsed.spending", false};
} // namespace Keys

class Settings : public QObject
{
    Q_OBJECT
public:
    // Reads and writes `filePath`, and watches it for writes from outside this process.
    explicit Settings(QString filePath, QObject *parent = nullptr);
    ~Settings() override;

    // $XDG_CONFIG_HOME/pinnet/pinnet.conf, as the environment says now.
    static QString defaultFilePath();
    QString filePath() const { return m_path; }

    // Looked up in the file on every read, so a value another process wrote a moment ago
    // is seen even before its change is announced. Booleans are only "true" and "false";
    // integers only decimal digits with an optional leading '-' (clamped to the range of
    // int); anything else, or nothing stored, reads as the key's default.
    template <typename T> T value(const SettingKey<T> &key) const;
    // Stores and flushes at once; announces the change when the value read back differs.
    template <typename T> void setValue(const SettingKey<T> &key, const T &value);

    // Whether anything at all is stored under the key (of whatever type).
    bool contains(Setting key) const;

    static const char *name(Setting key);

Q_SIGNALS:
    // Every change of a key, with the key's own signal below emitted right after it.
    void changed(pinnet::Setting key);

    void endpointURLChanged();
    void refreshMinutesChanged();
    void menuBarAmbientChanged();
    void notifyBeforeMeetingsChanged();
    void collapsedEventsChanged();
    void collapsedHabitsChanged();
    void collapsedChoresChanged();
    void collapsedSpendingChanged();

private:
    std::optional<QString> readRaw(const char *name) const;
    void writeRaw(const char *name, const QString &value);
    QVariant typedValue(Setting key) const;
    void announceChanges();
    void watch();
    void settle();
    QByteArray contents() const;

    QString m_path;
    QFileSystemWatcher *m_watcher;
    QTimer m_settle;                      // coalesces the burst of events one save makes
    QByteArray m_lastSeen;                // file contents last looked at
    QHash<Setting, QVariant> m_announced; // the typed values last announced
};

extern template bool Settings::value(const SettingKey<bool> &) const;
extern template int Settings::value(const SettingKey<int> &) const;
extern template QString Settings::value(const SettingKey<QString> &) const;
extern template void Settings::setValue(const SettingKey<bool> &, const bool &);
extern template void Settings::setValue(const SettingKey<int> &, const int &);
extern template void Settings::setValue(const SettingKey<QString> &, const QString &);

// Read-only access to one setting for code that is not a view (the reminders' switch).
template <typename T> class AppStorageBacked
{
public:
    AppStorageBacked(const Settings &settings, SettingKey<T> key)
        : m_settings(&settings), m_key(std::move(key))
    {
    }
    QString key() const { return QString::fromLatin1(m_key.name); }
    T defaultValue() const { return m_key.defaultValue; }
    T wrappedValue() const { return m_settings->value(m_key); }

private:
    const Settings *m_settings;
    SettingKey<T> m_key;
};

} // namespace pinnet
