#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <limits>
#include <optional>
#include <type_traits>

namespace pinnet {

namespace {

const QHash<QString, QVariant> &defaults()
{
    static const QHash<QString, QVariant> table{
        {QString::fromLatin1(SettingsKeys::endpointURL), QString()},
        {QString::fromLatin1(SettingsKeys::refreshMinutes), 10},
        {QString::fromLatin1(SettingsKeys::menuBarAmbient), QStringLiteral("habits")},
        {QString::fromLatin1(SettingsKeys::notifyBeforeMeetings), true},
        {QString::fromLatin1(SettingsKeys::collapsedEvents), false},
        {QString::fromLatin1(SettingsKeys::collapsedHabits), false},
        {QString::fromLatin1(SettingsKeys::collapsedChores), false},
        {QString::fromLatin1(SettingsKeys::collapsedSpending), false},
    };
    return table;
}

// A value comes back as what was stored while this process's QSettings cache holds
// it, and as text once it has been read from the file: both must read the same.
std::optional<bool> asBool(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        if (s == QLatin1String("true")) return true;
        if (s == QLatin1String("false")) return false;
    }
    return std::nullopt;
}

int clampToInt(qlonglong n)
{
    return static_cast<int>(
        std::clamp<qlonglong>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<int> asInt(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::LongLong:
        return clampToInt(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULongLong:
        return v.toULongLong() > static_cast<qulonglong>(std::numeric_limits<int>::max())
                   ? std::numeric_limits<int>::max()
                   : v.toInt();
    case QMetaType::QString: {
        static const QRegularExpression digits(QStringLiteral("^-?[0-9]+$"));
        const QString s = v.toString();
        if (!digits.match(s).hasMatch()) return std::nullopt;
        bool ok = false;
        const qlonglong n = s.toLongLong(&ok);
        if (!ok) // more digits than 64 bits hold: still an integer, just a huge one
            return s.startsWith(QLatin1Char('-')) ? std::numeric_limits<int>::min()
                                                  : std::numeric_limits<int>::max();
        return clampToInt(n);
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> asString(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    // Scalars stored by this process: the file holds them as this very text.
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toString();
    default:
        return std::nullopt;
    }
}

} // namespace

QString settingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/pinnet/pinnet.conf");
}

QVariant settingDefault(const QString &key)
{
    return defaults().value(key);
}

QVariant readSetting(const QString &key)
{
    // A fresh QSettings re-reads the file when another process has changed it.
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    return settings.value(key);
}

void writeSetting(const QString &key, const QVariant &value)
{
    {
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        settings.setValue(key, value);
        settings.sync();
    }
    if (QCoreApplication::instance()) SettingsWatcher::shared().notifyWritten();
}

template <typename T> T AppStorageBacked<T>::wrappedValue() const
{
    const QVariant stored = readSetting(m_key);
    if constexpr (std::is_same_v<T, bool>)
        return asBool(stored).value_or(m_default);
    else if constexpr (std::is_same_v<T, int>)
        return asInt(stored).value_or(m_default);
    else
        return asString(stored).value_or(m_default);
}

template class AppStorageBacked<bool>;
template class AppStorageBacked<int>;
template class AppStorageBacked<QString>;

bool readBoolSetting(const QString &key)
{
    return AppStorageBacked<bool>(key, settingDefault(key).toBool()).wrappedValue();
}

int readIntSetting(const QString &key)
{
    return AppStorageBacked<int>(key, settingDefault(key).toInt()).wrappedValue();
}

QString readStringSetting(const QString &key)
{
    return AppStorageBacked<QString>(key, settingDefault(key).toString()).wrappedValue();
}

SettingsWatcher::SettingsWatcher(QObject *parent)
    : QObject(parent), m_path(settingsFilePath()), m_watcher(new QFileSystemWatcher(this))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(0);
    connect(&m_settle, &QTimer::timeout, this, &SettingsWatcher::settle);
    // A save replaces the file (temporary file, then rename), which leaves the watch on
    // the file behind; the folder's watch sees the new one arrive.
    connect(m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle,
            qOverload<>(&QTimer::start));
    watch();
    m_lastSeen = contents();
}

SettingsWatcher &SettingsWatcher::shared()
{
    // Owned by the application object, so its file watches end before the app does.
    static QPointer<SettingsWatcher> instance;
    if (!instance) instance = new SettingsWatcher(QCoreApplication::instance());
    return *instance;
}

void SettingsWatcher::notifyWritten()
{
    m_lastSeen = contents();
    Q_EMIT changed();
}

void SettingsWatcher::watch()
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

void SettingsWatcher::settle()
{
    watch();
    // The folder also sees lock and temporary files come and go: only a real change of
    // the settings file is news.
    const QByteArray now = contents();
    if (now == m_lastSeen) return;
    m_lastSeen = now;
    Q_EMIT changed();
}

QByteArray SettingsWatcher::contents() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

} // namespace pinnet
