// pinnet-tray-demo [countdown|now|habits|done|focus|chores|idle|error|loading]
// Shows the tray item alone, with a made-up briefing, to see how a desktop's panel draws it.
// The countdown one ticks down a minute every two seconds. Quit from its menu.

#include "ui/menubar/tray_controller.h"

#include <QApplication>
#include <QDateTime>
#include <QTimer>
#include <cstdio>

namespace {

// Inputs held in plain fields, which main fills in before the controller reads them. The clock
// starts at the real time but then moves only through advance().
class DemoInputs : public pinnet::LabelInputs
{
public:
    std::optional<pinnet::Briefing> good;
    pinnet::LoadState loadState = pinnet::LoadState::idle();
    pinnet::Instant clock = double(QDateTime::currentSecsSinceEpoch());
    QString ambient = QStringLiteral("habits");

    const std::optional<pinnet::Briefing> &lastGood() const override { return good; }
    const pinnet::LoadState &state() const override { return loadState; }
    pinnet::Instant now() const override { return clock; }
    QString ambientRaw() const override { return ambient; }
    void advance(double seconds)
    {
        clock += seconds;
        // The controller listens to this signal and evaluates the label again, so the new time
        // must be stored first.
        Q_EMIT changed();
    }
};

pinnet::BriefEvent meeting(const QString &title, double start, double end)
{
    pinnet::BriefEvent e;
    e.title = title;
    e.start = start;
    e.end = end;
    return e;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The demo has no main window, so closing some passing window must not end it; the menu's quit
    // request does.
    app.setQuitOnLastWindowClosed(false);
    const QString scenario = app.arguments().value(1, QStringLiteral("countdown"));

    DemoInputs inputs;
    pinnet::Briefing b;
    b.habits.done = scenario == QLatin1String("done") ? 5 : 3;
    b.habits.total = 5;
    b.focus.productiveShare = 0.42;
    b.chores.count = 4;
    // Meeting times are offsets in seconds from the demo's own clock, so the countdown starts at
    // 12 minutes (720 s) for a meeting of 30.
    const double now = inputs.clock;
    if (scenario == QLatin1String("countdown"))
        b.eventsToday = {meeting(QStringLiteral("Design review"), now + 12 * 60, now + 42 * 60)};
    else if (scenario == QLatin1String("now"))
        b.eventsToday = {meeting(QStringLiteral("Weekly planning meeting"), now - 300, now + 1800)};
    else if (scenario == QLatin1String("focus") || scenario == QLatin1String("chores"))
        inputs.ambient = scenario;
    else if (scenario == QLatin1String("idle"))
        inputs.ambient = QStringLiteral("none");

    // The error and loading scenarios leave `good` empty, so the label is shown as it is when no
    // briefing has ever arrived.
    if (scenario == QLatin1String("error"))
        inputs.loadState = pinnet::LoadState::failed(QStringLiteral("Network error"));
    else if (scenario == QLatin1String("loading"))
        inputs.loadState = pinnet::LoadState::loading();
    else if (QStringList{"countdown", "now", "habits", "done", "focus", "chores", "idle"}.contains(
                 scenario)) {
        // The last good briefing and the load state are separate inputs, so a loaded scenario has
        // to set both.
        inputs.good = b;
        inputs.loadState = pinnet::LoadState::loaded(b);
    } else {
        std::fprintf(stderr, "usage: pinnet-tray-demo "
                             "[countdown|now|habits|done|focus|chores|idle|error|loading]\n");
        return 2;
    }

    // Created once the inputs are complete, because its constructor evaluates them at once. Being
    // declared after them, it is also destroyed first, as the reference it keeps requires.
    pinnet::TrayController tray(inputs);
    QObject::connect(&tray, &pinnet::TrayController::quitRequested, &app, &QApplication::quit);
    QObject::connect(&tray, &pinnet::TrayController::activateRequested, [](QPoint at) {
        std::printf("activate at %d,%d\n", at.x(), at.y());
        // Flushed so that the line shows at once even when the output goes to a pipe.
        std::fflush(stdout);
    });
    QObject::connect(&tray, &pinnet::TrayController::refreshRequested,
                     [] { std::puts("refresh"); });
    QObject::connect(&tray, &pinnet::TrayController::settingsRequested,
                     [] { std::puts("settings"); });

    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&inputs] { inputs.advance(60); });
    // Each tick moves the clock by 60 s every 2 s, so the 12 minutes run out after about 24 s. The
    // other scenarios stand still.
    if (scenario == QLatin1String("countdown")) tick.start(2000);
    return app.exec();
}
