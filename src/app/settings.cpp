#include "settings.h"

#include "ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <limits>
#include <optional>
#include <type_traits>

namespace pinnet {

namespace {

constexpr Setting kAllSettings[] = {
    Setting::endpointURL,          Setting::refreshMinutes,    Setting::menuBarAmbient,
    Setting::notifyBeforeMeetings, Setting::collapsedEvents,   Setting::collapsedHabits,
    Setting::collapsedChores,      Setting::collapsedSpending,
};

// Calls `f` with the declared key of `key`.
template <typename F> auto withKey(Setting key, F &&f)
{
    switch (key) {
    case Setting::endpointURL:
        return f(Keys::endpointURL);
    case Setting::refreshMinutes:
        return f(Keys::refreshMinutes);
    case Setting::menuBarAmbient:
        return f(Keys::menuBarAmbient);
    case Setting::notifyBeforeMeetings:
        return f(Keys::notifyBeforeMeetings);
    case Setting::collapsedEvents:
        return f(Keys::collapsedEvents);
    case Setting::collapsedHabits:
        return f(Keys::collapsedHabits);
    case Setting::collapsedChores:
        return f(Keys::collapsedChores);
    case Setting::collapsedSpending:
        break;
    }
    return f(Keys::collapsedSpending);
}

using KeySignal = void (Settings::*)();

KeySignal signalOf(Setting key)
{
    switch (key) {
    case Setting::endpointURL:
        return &Settings::endpointURLChanged;
    case Setting::refreshMinutes:
        return &Settings::refreshMinutesChanged;
    case Setting::menuBarAmbient:
        return &Settings::menuBarAmbientChanged;
    case Setting::notifyBeforeMeetings:
        return &Settings::notifyBeforeMeetingsChanged;
    case Setting::collapsedEvents:
        return &Settings::collapsedEventsChanged;
    case Setting::collapsedHabits:
        return &Settings::collapsedHabitsChanged;
    case Setting::collapsedChores:
        return &Settings::collapsedChoresChanged;
    case Setting::collapsedSpending:
        break;
    }
    return &Settings::collapsedSpendingChanged;
}

std::optional<bool> asBool(const QString &s)
{
    if (s == QLatin1String("true")) return true;
    if (s == QLatin1String("false")) return false;
    return std::nullopt;
}

int clampToInt(qlonglong n)
{
    return static_cast<int>(
        std::clamp<qlonglong>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<int> asInt(const QString &s)
{
    static const QRegularExpression digits(QStringLiteral("^-?[0-9]+$"));
    if (!digits.match(s).hasMatch()) return std::nullopt;
    bool ok = false;
    const qlonglong n = s.toLongLong(&ok);
    if (!ok) // more digits than 64 bits hold: still an integer, just a huge one
        return s.startsWith(QLatin1Char('-')) ? std::numeric_limits<int>::min()
                                              : std::numeric_limits<int>::max();
    return clampToInt(n);
}

QString textOf(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString textOf(int value)
{
    return QString::number(value);
}

QString textOf(const QString &value)
{
    return value;
}

} // namespace

Settings::Settings(QString filePath, QObject *parent)
    : QObject(parent), m_path(std::move(filePath)), m_watcher(new QFileSystemWatcher(this))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(0);
    connect(&m_settle, &QTimer::timeout, this, &Settings::settle);
    // A save replaces the file (temporary file, then rename), which leaves the watch on
    // the file behind; the folder's watch sees the new one arrive.
    connect(m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle,
            qOverload<>(&QTimer::start));
    watch();
    m_lastSeen = contents();
    for (Setting key : kAllSettings)
        m_announced.insert(key, typedValue(key));
}

Settings::~Settings() = default;

QString Settings::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/pinnet/pinnet.conf");
}

const char *Settings::name(Setting key)
{
    return withKey(key, [](const auto &k) { return k.name; });
}

std::optional<QString> Settings::readRaw(const char *name) const
{
    // Read afresh every time: another process may have changed the file a moment ago.
    return ini::value(contents(), QString::fromLatin1(name));
}

void Settings::writeRaw(const char *name, const QString &value)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const QByteArray updated = ini::withValue(contents(), QString::fromLatin1(name), value);
    // A new file renamed over the old one: a reader never sees half a file.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(updated);
    file.commit();
}

bool Settings::contains(Setting key) const
{
    return readRaw(name(key)).has_value();
}

template <typename T> T Settings::value(const SettingKey<T> &key) const
{
    const std::optional<QString> stored = readRaw(key.name);
    if (!stored) return key.defaultValue;
    if constexpr (std::is_same_v<T, bool>)
        return asBool(*stored).value_or(key.defaultValue);
    else if constexpr (std::is_same_v<T, int>)
        return asInt(*stored).value_or(key.defaultValue);
    else
        return *stored;
}

template <typename T> void Settings::setValue(const SettingKey<T> &key, const T &value)
{
    writeRaw(key.name, textOf(value));
    m_lastSeen = contents();
    announceChanges();
}

template bool Settings::value(const SettingKey<bool> &) const;
template int Settings::value(const SettingKey<int> &) const;
template QString Settings::value(const SettingKey<QString> &) const;
template void Settings::setValue(const SettingKey<bool> &, const bool &);
template void Settings::setValue(const SettingKey<int> &, const int &);
template void Settings::setValue(const SettingKey<QString> &, const QString &);

QVariant Settings::typedValue(Setting key) const
{
    return withKey(key, [this](const auto &k) { return QVariant::fromValue(value(k)); });
}

void Settings::announceChanges()
{
    // Only keys whose value, as read, differs from the one last announced: a rewrite of
    // the file that leaves a key's value alone is no news for that key.
    for (Setting key : kAllSettings) {
        QVariant now = typedValue(key);
        QVariant &before = m_announced[key];
        if (now == before) continue;
        before = std::move(now);
        Q_EMIT changed(key);
        Q_EMIT(this->*signalOf(key))();
    }
}

void Settings::watch()
{
    const QFileInfo file(m_path);
    const QString folder = file.absolutePath();
    QDir().mkpath(folder);
    if (!m_watcher->directories().contains(folder)) m_watcher->addPath(folder);
    // Re-armed every time: after a save renamed a new file over the old one, the watch
    // still sits on the old file for as long as anything holds that open.
    if (m_watcher->files().contains(m_path)) m_watcher->removePath(m_path);
    if (file.exists()) m_watcher->addPath(m_path);
}

void Settings::settle()
{
    watch();
    // The folder also sees lock and temporary files come and go: only a real change of
    // the settings file is news.
    const QByteArray now = contents();
    if (now == m_lastSeen) return;
    m_lastSeen = now;
    announceChanges();
}

QByteArray Settings::contents() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

} // namespace pinnet
