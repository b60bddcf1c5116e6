// pinnet: the tray utility. No main window; a second launch brings the running one forward
// (or, with --settings, opens its settings window) and exits.

#include "shell.h"
#include "single_instance.h"
#include "ui/panel/window_platform.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QProcessEnvironment>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Options
{
    bool settings = false; // --settings: open the settings window
};

// Handles --help and --version (which exit) and refuses anything else. Runs on a
// QCoreApplication, so both answer without a display (over ssh, in a script).
std::optional<Options> parseOptions(int argc, char *argv[])
{
    QCoreApplication cli(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Your day at a glance, in the system tray."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption settings(
        QStringLiteral("settings"),
        QStringLiteral("Open the settings window: the running Pinnet's, or start Pinnet with it "
                       "open."));
    parser.addOption(settings);
    parser.process(cli);
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "pinnet: unexpected argument '%s' (see --help)\n",
                     qPrintable(parser.positionalArguments().constFirst()));
        return std::nullopt;
    }
    return Options{parser.isSet(settings)};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("pinnet"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PINNET_VERSION));
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) return 1;

    // Asked for on the command line Qt reads, not through QT_QPA_PLATFORM, so that programs
    // started from here (the browser of a meeting link) keep their own choice.
    const QByteArray platform = pinnet::preferredPlatform(QProcessEnvironment::systemEnvironment());
    std::vector<char *> args(argv, argv + argc);
    QByteArray platformFlag("-platform");
    QByteArray platformName = platform;
    if (!platform.isEmpty()) {
        args.push_back(platformFlag.data());
        args.push_back(platformName.data());
    }
    int qtArgc = int(args.size());
    args.push_back(nullptr);
    QApplication app(qtArgc, args.data());
    QApplication::setApplicationDisplayName(QStringLiteral("Pinnet"));
    // Ties windows (the Wayland app id) and notifications to pinnet.desktop.
    QApplication::setDesktopFileName(QStringLiteral("pinnet"));
    QApplication::setQuitOnLastWindowClosed(false);

    pinnet::SingleInstance instance;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (instance.claim(bus) == pinnet::SingleInstance::Claim::alreadyRunning) {
        QString error;
        const bool answered = options->settings
                                  ? pinnet::SingleInstance::openSettingsInRunning(bus, &error)
                                  : pinnet::SingleInstance::activateRunning(bus, &error);
        if (!answered) {
            std::fprintf(stderr, "pinnet: already running, but it did not answer: %s\n",
                         qPrintable(error));
            return 1;
        }
        std::printf(options->settings ? "Pinnet is already running; its settings are open.\n"
                                      : "Pinnet is already running.\n");
        return 0;
    }

    pinnet::Shell shell;
    QObject::connect(&instance, &pinnet::SingleInstance::activateRequested, &shell,
                     &pinnet::Shell::activate);
    QObject::connect(&instance, &pinnet::SingleInstance::openSettingsRequested, &shell,
                     &pinnet::Shell::openSettings);
    QObject::connect(&shell, &pinnet::Shell::quitRequested, &app, &QApplication::quit);
    shell.start();
    if (options->settings) shell.openSettings();
    return app.exec();
}
