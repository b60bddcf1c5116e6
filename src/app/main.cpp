// pinnet: the tray utility. No window of its own; a second launch brings the running one
// forward and exits.

#include "app_state.h"
#include "detached.h"
#include "shell.h"
#include "ticker.h"
#include "ui/menubar/tray_controller.h"

#include <QAction>

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <cstdio>

namespace {

// Handles --help and --version (which exit) and refuses anything else. Runs on a
// QCoreApplication, so both answer without a display (over ssh, in a script).
bool parseOptions(int argc, char *argv[])
{
    QCoreApplication cli(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Your day at a glance, in the system tray."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(cli);
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "pinnet: unexpected argument '%s' (see --help)\n",
                     qPrintable(parser.positionalArguments().constFirst()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("pinnet"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PINNET_VERSION));
    if (!parseOptions(argc, argv)) return 1;

    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Pinnet"));
    // Ties windows (the Wayland app id) and notifications to pinnet.desktop.
    QApplication::setDesktopFileName(QStringLiteral("pinnet"));
    QApplication::setQuitOnLastWindowClosed(false);

    pinnet::Shell shell;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (shell.claimInstance(bus) == pinnet::Shell::Claim::alreadyRunning) {
        QString error;
        if (!pinnet::Shell::activateRunning(bus, &error)) {
            std::fprintf(stderr, "pinnet: already running, but it did not answer: %s\n",
                         qPrintable(error));
            return 1;
        }
        std::printf("Pinnet is already running.\n");
        return 0;
    }
    shell.start();

    pinnet::AppState &state = *shell.appState();
    pinnet::TrayController tray(state, *shell.ticker());
    QObject::connect(&tray, &pinnet::TrayController::refreshRequested, &state,
                     [&state] { pinnet::detail::startDetached(state.refresh()); });
    QObject::connect(&tray, &pinnet::TrayController::quitRequested, &app, &QApplication::quit);
    // Greyed out until the settings window exists, rather than a click that does nothing.
    tray.settingsAction()->setEnabled(false);
    return app.exec();
}
