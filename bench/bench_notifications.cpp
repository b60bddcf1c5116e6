// The reminders' costs: re-planning from a polled briefing (the planner and the pending
// requests, no bus), and how late the system's wall-clock alarm fires after its time.

#include "app/clock.h"
#include "app/settings.h"
#include "notifications/desktop_notification_center.h"
#include "notifications/notification_service.h"
#include "notifications/wall_clock_alarm.h"
#include "support/briefings.h"
#include "support/coro_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace pinnet;

namespace {

// Stands still, so each plan sees the same day.
class Still : public WallClockAlarm
{
public:
    void arm(Instant) override {}
    void disarm() override {}
};

// Permission granted without a server: only the planning is measured.
class Granting : public DesktopNotificationCenter
{
public:
    using DesktopNotificationCenter::DesktopNotificationCenter;
    QCoro::Task<bool> requestAuthorization() override { co_return true; }
};

// `count` meetings spread over the day around 10:00, every third with a place and a link.
Briefing day(int count)
{
    QList<BriefEvent> events;
    for (int i = 0; i < count; ++i) {
        const double start = test::kTen + (i - count / 3) * 20 * test::kMinute;
        BriefEvent e = test::meeting(QStringLiteral("Meeting %1").arg(i), start, start + 1800);
        if (i % 3 == 0) {
            e.location = QStringLiteral("Room %1").arg(i);
            e.meetingUrl = QStringLiteral("https://meet.example.org/%1").arg(i);
        }
        events.append(e);
    }
    return test::briefing(events);
}

void BM_Replan(benchmark::State &state)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("pinnet.conf")));
    Still alarm;
    DesktopNotificationCenter::Options options;
    options.alarm = &alarm;
    options.clock = [] { return test::kTen; };
    // A connection to no bus: nothing leaves the process.
    Granting center(QDBusConnection(QStringLiteral("pinnet-bench-no-bus")), options);
    NotificationService service({settings, center, {}}, [] { return test::kTen; });
    const Briefing briefing = day(static_cast<int>(state.range(0)));
    test::wait(service.replan(briefing)); // the first plan adds; every later one replaces
    for (auto _ : state)
        test::wait(service.replan(briefing));
    state.counters["pending"] = static_cast<double>(test::wait(center.pendingIdentifiers()).size());
}
BENCHMARK(BM_Replan)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

// Arms the real alarm a few milliseconds ahead and measures how long after its time it fires.
void BM_AlarmLateness(benchmark::State &state)
{
    const std::unique_ptr<WallClockAlarm> alarm = WallClockAlarm::create();
    QEventLoop loop;
    QObject::connect(alarm.get(), &WallClockAlarm::fired, &loop, &QEventLoop::quit);
    std::vector<double> late;
    for (auto _ : state) {
        const Instant at = systemNow() + 0.005;
        alarm->arm(at);
        loop.exec();
        late.push_back((systemNow() - at) * 1000.0);
    }
    std::sort(late.begin(), late.end());
    state.counters["late_ms_median"] = late[late.size() / 2];
    state.counters["late_ms_max"] = late.back();
}
BENCHMARK(BM_AlarmLateness)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
