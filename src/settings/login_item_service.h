#pragma once

// Launch at login. The window asks a LoginItemService; the desktop's own registry of
// programs to start at login is behind it (here the XDG autostart folder).

#include <QString>
#include <optional>

namespace pinnet {

enum class LoginItemStatus {
    notRegistered,    // Pinnet does not start at login
    enabled,          // it does
    requiresApproval, // registered, but turned off in the desktop's settings
    notFound,         // registered, but what it would start is not there
};

// Success, or failure with a description a person can act on.
struct LoginItemResult
{
    std::optional<QString> error;

    bool ok() const { return !error; }
    static LoginItemResult success() { return {}; }
    static LoginItemResult failure(QString description) { return {std::move(description)}; }
};

class LoginItemService
{
public:
    virtual ~LoginItemService() = default;

    // Read afresh on every call: the desktop's settings may change it at any time.
    virtual LoginItemStatus status() const = 0;
    bool isEnabled() const { return status() == LoginItemStatus::enabled; }

    // Registers (true) or unregisters (false). Leaves the platform alone, and succeeds, when
    // it already is so: enabled for true, not registered for false. A failure is passed
    // back as the platform gave it.
    LoginItemResult setEnabled(bool enabled);

protected:
    // ("register" is a keyword of C++.)
    virtual LoginItemResult registerItem() = 0;
    virtual LoginItemResult unregisterItem() = 0;
};

// An entry `pinnet.desktop` in the XDG autostart folder, which every desktop that starts
// programs at login reads (GNOME, KDE Plasma, Xfce, and session managers for sway and others).
// Absent: not registered. Present: enabled, unless `Hidden=true` or
// `X-GNOME-Autostart-enabled=false` (the desktop's settings turned it off: requires approval)
// or the program its Exec names is missing (not found).
class XdgAutostartLoginItem : public LoginItemService
{
public:
    struct Options
    {
        QString folder;     // empty: $XDG_CONFIG_HOME/autostart (~/.config/autostart)
        QString executable; // empty: this program, as it runs now
    };

    XdgAutostartLoginItem();
    explicit XdgAutostartLoginItem(Options options);

    LoginItemStatus status() const override;

    QString entryPath() const;
    // The entry register() writes.
    QByteArray entryContents() const;

    static QString defaultFolder();

protected:
    LoginItemResult registerItem() override;
    LoginItemResult unregisterItem() override;

private:
    QString m_folder;
    QString m_executable;
};

} // namespace pinnet
