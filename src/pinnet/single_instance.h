#pragma once

// One Pinnet per session: the first holds the session-bus name com.pinnet.app and exports an
// object that a later launch calls to bring it forward or to open its settings window.

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace pinnet {

class SingleInstance : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.pinnet.app")
public:
    static constexpr const char *busName = "com.pinnet.app";
    static constexpr const char *objectPath = "/com/pinnet/app";
    static constexpr const char *interfaceName = "com.pinnet.app";

    enum class Claim {
        first,          // this is the one instance; the Activate object is exported
        alreadyRunning, // another instance holds the name
        noBus,          // no session bus: run without uniqueness
    };

    using QObject::QObject;

    // Exports the object, then asks for the bus name without queueing, so a later launch
    // that sees the name can call it at once.
    Claim claim(QDBusConnection bus);
    // Call Activate or OpenSettings on the instance that holds the name; they return once it
    // has handled the call, with the error text on failure.
    static bool activateRunning(QDBusConnection bus, QString *error);
    static bool openSettingsInRunning(QDBusConnection bus, QString *error);

public Q_SLOTS:
    // Called over the bus by a second launch: `pinnet`, `pinnet --settings`.
    Q_SCRIPTABLE void Activate();
    Q_SCRIPTABLE void OpenSettings();

Q_SIGNALS:
    void activateRequested();
    void openSettingsRequested();

private:
    static bool callRunning(QDBusConnection bus, const QString &method, QString *error);
};

} // namespace pinnet
