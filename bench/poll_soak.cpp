// A thousand polls against the scripted server, as the program makes them (the state, the
// client, the settings file, a token in memory): prints the resident memory after the first
// hundred and after all, so growth shows. Under the `asan` preset LeakSanitizer checks at
// exit that nothing was lost on the way.
//
//   build/default/bench/poll_soak [POLLS]

#include "app/app_state.h"
#include "app/settings.h"
#include "service/pinnet_service.h"
#include "support/briefing_json.h"
#include "support/coro_wait.h"
#include "support/memory_token_store.h"
#include "support/test_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace pinnet;

namespace {

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int polls = argc > 1 ? std::max(100, atoi(argv[1])) : 1000;

    QTemporaryDir config;
    test::TestServer server;
    // A briefing of a busy day, with every other poll a failure, so both roads are taken.
    const QByteArray day = test::bytes(test::fullBriefing(20));
    int served = 0;
    const auto answer = [&](const test::TestServer::Request &) {
        return ++served % 2 ? test::TestServer::Answer::json(200, day)
                            : test::TestServer::Answer::json(503);
    };
    server.setResponder(answer);
    Settings settings(config.filePath(QStringLiteral("pinnet.conf")));
    settings.setValue(Keys::endpointURL, server.url(QStringLiteral("/api/briefing")));
    test::MemoryTokenStore tokens(QStringLiteral("soak-token"));
    PinnetService service(tokens, {[](std::chrono::milliseconds) -> QCoro::Task<> { co_return; }});
    AppState::Options options;
    options.startAtOnce = false;
    AppState state({settings, tokens, service}, std::move(options));

    long afterHundred = 0;
    for (int i = 1; i <= polls; ++i) {
        test::wait(state.refresh());
        if (i % 100 == 0) { // the server's own record of requests is not ours to count
            server.clear();
            server.setResponder(answer);
        }
        if (i == 100) afterHundred = residentKb();
    }
    QCoreApplication::processEvents(); // the replies' deferred deletes
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const long atEnd = residentKb();
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer holds freed memory back in quarantine: here only its leak check at
    // exit counts.
    std::printf("poll soak: %d polls (%d requests) under AddressSanitizer; resident memory is "
                "no measure here, the leak check at exit is\n",
                polls, served);
    return state.lastGood() ? 0 : 1;
#endif
    std::printf("poll soak: %d polls (%d requests), resident %ld kB after 100, %ld kB after "
                "%d: %+ld kB\n",
                polls, served, afterHundred, atEnd, polls, atEnd - afterHundred);
    return state.lastGood() ? 0 : 1;
}
