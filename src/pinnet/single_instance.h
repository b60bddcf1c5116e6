#pragma once

// One Pinnet per session: the first holds the session-bus name com.pinnet.app and exports an
// object that a later launch calls to bring it forward.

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

    // Exports the Activate object, then asks for the bus name without queueing, so a
    // later launch that sees the name can call Activate at once.
    Claim claim(QDBusConnection bus);
    // Calls Activate on the instance that holds the name; the error text on failure.
    static bool activateRunning(QDBusConnection bus, QString *error);

public Q_SLOTS:
    // Called over the bus by a second launch.
    Q_SCRIPTABLE void Activate();

Q_SIGNALS:
    void activateRequested();
};

} // namespace pinnet
