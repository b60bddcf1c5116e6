#pragma once

// The running program: one AppState and one Ticker for the whole run, and the session-bus
// object a second launch calls to bring this one forward.

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace pinnet {

class AppState;
class Ticker;

class Shell : public QObject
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

    explicit Shell(QObject *parent = nullptr);
    ~Shell() override;

    // Exports the Activate object, then asks for the bus name without queueing, so a
    // later launch that sees the name can call Activate at once.
    Claim claimInstance(QDBusConnection bus);
    // Calls Activate on the instance that holds the name; the error text on failure.
    static bool activateRunning(QDBusConnection bus, QString *error);

    // Creates the one AppState (polling starts) and Ticker. Called once.
    void start();

    AppState *appState() const { return m_appState; }
    Ticker *ticker() const { return m_ticker; }

public Q_SLOTS:
    // Called over the bus by a second launch.
    Q_SCRIPTABLE void Activate();

Q_SIGNALS:
    void activateRequested();

private:
    AppState *m_appState = nullptr;
    Ticker *m_ticker = nullptr;
};

} // namespace pinnet
