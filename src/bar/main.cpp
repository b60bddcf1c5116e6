// pinnet-bar: prints the running Pinnet's tray label for status bars that run a command
// (waybar, polybar, i3blocks, Xfce's generic monitor, KDE's command output widgets): a line
// at start and one on every change, flushed at once, for as long as the bar keeps it running,
// whether Pinnet runs, quits or restarts meanwhile.

#include "bar_format.h"
#include "label_follower.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdio>

using namespace pinnet::bar;

namespace {

// Writes a line only when it differs from the last one written.
class Printer
{
public:
    explicit Printer(Format format) : m_format(format) {}

    void print(const BarState &state)
    {
        const QByteArray text = line(state, m_format);
        if (text == m_last) return;
        m_last = text;
        // The bar reads a pipe: each line has to reach it now, not when a buffer fills.
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
        std::fflush(stdout);
    }

private:
    Format m_format;
    QByteArray m_last;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pinnet-bar"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PINNET_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints Pinnet's tray label for a status bar: a line now and one on every change.\n"
        "With no Pinnet running the text is empty; it follows Pinnet when it starts."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption formatOption(
        QStringLiteral("format"),
        QStringLiteral("json (default): one JSON object a line with text, tooltip, class and "
                       "alt, for waybar; plain: the text alone."),
        QStringLiteral("FORMAT"), QStringLiteral("json"));
    const QCommandLineOption onceOption(QStringLiteral("once"),
                                        QStringLiteral("Print the label once and exit."));
    parser.addOption(formatOption);
    parser.addOption(onceOption);
    parser.process(app);

    const std::optional<Format> format = formatFromName(parser.value(formatOption));
    if (!format) {
        std::fprintf(stderr, "pinnet-bar: --format is json or plain, not '%s'\n",
                     qPrintable(parser.value(formatOption)));
        return 2;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "pinnet-bar: unexpected argument '%s' (see --help)\n",
                     qPrintable(parser.positionalArguments().constFirst()));
        return 2;
    }

    Printer printer(*format);
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        printer.print(stoppedState());
        std::fprintf(stderr, "pinnet-bar: no session bus, so no Pinnet to follow\n");
        return 1;
    }

    if (parser.isSet(onceOption)) {
        printer.print(LabelFollower::readNow(bus, 3000));
        return 0;
    }

    LabelFollower follower(bus);
    QObject::connect(&follower, &LabelFollower::changed, &app,
                     [&printer](const BarState &state) { printer.print(state); });
    follower.start();
    return app.exec();
}
