#pragma once

// Follows the running Pinnet's label over the session bus: whatever its instance, across
// restarts, and through the time it is not running at all.

#include "bar_format.h"

#include <QDBusConnection>
#include <QObject>
#include <optional>

class QDBusServiceWatcher;

namespace pinnet::bar {

inline constexpr char kBusName[] = "com.pinnet.app";
inline constexpr char kLabelPath[] = "/com/pinnet/app/Label";
inline constexpr char kLabelInterface[] = "com.pinnet.app.Label";

class LabelFollower : public QObject
{
    Q_OBJECT
public:
    explicit LabelFollower(QDBusConnection bus, QObject *parent = nullptr);

    // Subscribes to the label's changes and to Pinnet appearing and going, then reads the
    // current label; `changed` reports the first state as soon as it is known.
    void start();
    const BarState &current() const { return m_state; }

    // The label as it is now, read once and waited for; the stopped state when Pinnet is
    // not running or does not answer within `timeoutMs`.
    static BarState readNow(QDBusConnection bus, int timeoutMs);

Q_SIGNALS:
    void changed(const pinnet::bar::BarState &state);

private Q_SLOTS:
    void onPropertiesChanged(const QString &interface, const QVariantMap &changed,
                             const QStringList &invalidated);

private:
    void onOwnerChanged(const QString &newOwner);
    void fetch();
    void set(const BarState &state);

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_watcher = nullptr;
    BarState m_state = stoppedState();
    bool m_reported = false;
    // Counts owners seen, so that a reply meant for an earlier Pinnet is dropped.
    quint64 m_generation = 0;
};

} // namespace pinnet::bar
