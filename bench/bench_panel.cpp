// The drop-down panel: opening it (warm: the window exists, as after the first click) with a
// briefing of ten events, and drawing it again after the state changed while it is open.
// Layout and painting included (offscreen platform). build/default/bench/bench_panel

#include "app/app_state.h"
#include "app/settings.h"
#include "app/ticker.h"
#include "service/pinnet_service.h"
#include "support/briefing_json.h"
#include "support/coro_wait.h"
#include "support/memory_token_store.h"
#include "support/test_server.h"
#include "ui/panel/collapsible_section.h"
#include "ui/panel/event_row.h"
#include "ui/panel/menu_bar_view.h"
#include "ui/panel/panel_window.h"

#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace pinnet;
using namespace std::chrono_literals;

namespace {

// One program's worth of state, holding a fetched briefing of ten events.
struct Fixture
{
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("pinnet.conf"))};
    test::MemoryTokenStore tokens{QStringLiteral("bench-token")};
    PinnetService service{tokens};
    test::TestServer server;
    std::unique_ptr<AppState> state;
    Ticker ticker{&systemNow, 24h};
    std::unique_ptr<PanelContext> context;
    std::unique_ptr<PanelWindow> window;

    Fixture()
    {
        server.setDefault(test::TestServer::Answer::json(200, test::bytes(test::fullBriefing(10))));
        settings.setValue(Keys::endpointURL, server.url(QStringLiteral("/api/briefing")));
        AppState::Options options;
        options.startAtOnce = false;
        state = std::make_unique<AppState>(AppState::Services{settings, tokens, service}, options);
        test::wait(state->refresh());
        // The morning of the briefing's day: all ten events are still to come.
        const Instant morning =
            double(QDateTime::fromString(QStringLiteral("2024-05-01T00:00:00Z"), Qt::ISODate)
                       .toSecsSinceEpoch());
        context = std::make_unique<PanelContext>(
            PanelContext{*state, ticker, settings, {}, [morning] { return morning; }});
        window = std::make_unique<PanelWindow>(*context);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void BM_OpenPanel(benchmark::State &s)
{
    Fixture &f = fixture();
    f.window->open(); // the first opening builds the rows; later ones are warm
    settle();
    auto *events = qobject_cast<EventsList *>(f.window->view()->eventsSection()->body());
    s.counters["rows"] = events ? double(events->rows().size()) : 0;
    f.window->dismiss();
    settle();
    for (auto _ : s) {
        f.window->open();
        settle();
        s.PauseTiming();
        f.window->dismiss();
        settle();
        s.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPanel)->Unit(benchmark::kMillisecond);

void BM_RebuildAfterStateChange(benchmark::State &s)
{
    Fixture &f = fixture();
    f.window->open();
    settle();
    MenuBarView::Snapshot a = f.window->view()->snapshot();
    MenuBarView::Snapshot b = a;
    // What a poll typically brings: a row changed (a meeting moved room), an error banner.
    b.lastGood->eventsToday[3].location = QStringLiteral("Room 12");
    b.state = LoadState::failed(QStringLiteral("The server did not answer"));
    bool flip = false;
    for (auto _ : s) {
        f.window->view()->apply((flip = !flip) ? b : a);
        settle();
    }
    f.window->dismiss();
}
BENCHMARK(BM_RebuildAfterStateChange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture().window.reset();
    return 0;
}
