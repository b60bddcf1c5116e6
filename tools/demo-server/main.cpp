// pinnet-demo-server: a briefing server on 127.0.0.1 for trying Pinnet without a server of
// your own. It serves a day built around the current time and applies the write actions.

#include "demo_state.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <cstdio>
#include <httplib.h>
#include <mutex>
#include <string>

namespace {

// Control characters from the network never reach the terminal as such.
std::string printable(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for
        // control characters below. The cast keeps UTF-8 text readable.
        const auto u = static_cast<unsigned char>(c);
        // A line break becomes '?' as well, so one captured text stays on one log line.
        out += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    return out;
}

// Compares digests, so neither the length nor a common prefix shows in the timing.
bool sameToken(const std::string &given, const QByteArray &expectedDigest)
{
    // The expected digest must be SHA-256 too: the loop below runs over the 32 bytes of this one
    // and indexes both.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(given), QCryptographicHash::Sha256);
    // Gathers the differences of all bytes and is looked at only after the loop, so a mismatch
    // does not end it early.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < digest.size(); ++i)
        diff |= static_cast<unsigned char>(digest[i] ^ expectedDigest[i]);
    return diff == 0;
}

void sendJson(httplib::Response &res, int status, const QJsonObject &body)
{
    res.status = status;
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pinnet-demo-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PINNET_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves a demo briefing for Pinnet on 127.0.0.1.\n"
        "Paste the endpoint URL it prints and your token into Pinnet's settings.\n"
        "The token can also come from the environment variable PINNET_DEMO_TOKEN, which\n"
        "other users of this machine cannot read from the process list."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (0: any free one)."),
                                        QStringLiteral("PORT"), QStringLiteral("8787"));
    const QCommandLineOption tokenOption(QStringLiteral("token"),
                                         QStringLiteral("The API token clients must send."),
                                         QStringLiteral("TOKEN"));
    const QCommandLineOption delayOption(
        QStringLiteral("spending-delay-ms"),
        QStringLiteral("How long a spending refresh takes to publish new figures."),
        QStringLiteral("MS"), QStringLiteral("4000"));
    parser.addOption(portOption);
    parser.addOption(tokenOption);
    parser.addOption(delayOption);
    // Ends the program by itself for --help, --version and unknown options, so the code below sees
    // only a valid command line.
    parser.process(app);

    bool portOk = false;
    const int port = parser.value(portOption).toInt(&portOk);
    // The flag tells a real 0, which asks for any free port, from text that is not a number, for
    // which toInt() also returns 0.
    if (!portOk || port < 0 || port > 65535) {
        std::fprintf(stderr, "pinnet-demo-server: --port wants a number from 0 to 65535\n");
        return 2;
    }
    bool delayOk = false;
    const qint64 delayMs = parser.value(delayOption).toLongLong(&delayOk);
    if (!delayOk || delayMs < 0) {
        std::fprintf(stderr, "pinnet-demo-server: --spending-delay-ms wants a number >= 0\n");
        return 2;
    }
    // The option wins as soon as it is given, even when empty; an empty one leads to the error
    // below and not to the environment variable.
    QString token = parser.isSet(tokenOption) ? parser.value(tokenOption)
                                              : qEnvironmentVariable("PINNET_DEMO_TOKEN");
    // The digest is taken from the trimmed token, so clients must send it without the outer
    // spaces.
    token = token.trimmed();
    if (token.isEmpty()) {
        std::fprintf(stderr, "pinnet-demo-server: give the API token with --token TOKEN "
                             "(or PINNET_DEMO_TOKEN); see --help\n");
        return 2;
    }
    const QByteArray tokenDigest =
        QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
    token.fill(QLatin1Char(' ')); // only the digest is kept

    // Guards the demo state, as the HTTP library runs handlers on several threads. This mutex, the
    // state and the output lock are declared before the server, whose handlers refer to them, and
    // so outlive it.
    std::mutex stateMutex;
    // The moment itself, not the minute: the day is laid out from it to the second, so the
    // first meeting is as far away as promised whenever in a minute the server starts.
    const QDateTime startedAt = QDateTime::currentDateTimeUtc();
    pinnet::demo::DemoState state(startedAt, std::chrono::milliseconds(delayMs));
    std::mutex outMutex;
    // The lock keeps lines from different threads whole, and the flush makes them appear at once
    // when the output goes to a pipe.
    const auto print = [&outMutex](const std::string &line) {
        std::lock_guard lock(outMutex);
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };

    httplib::Server server;
    // On failure it has already written the 401, so a handler has only to return.
    const auto authorised = [&tokenDigest](const httplib::Request &req, httplib::Response &res) {
        if (req.has_header("X-Api-Key") &&
            sameToken(req.get_header_value("X-Api-Key"), tokenDigest))
            return true;
        sendJson(
            res, 401,
            QJsonObject{{QStringLiteral("error"), QStringLiteral("Missing or wrong X-Api-Key")}});
        return false;
    };

    // With or without a slash at the end, as the client's action URL is either way.
    server.Get("/api/briefing/?", [&](const httplib::Request &req, httplib::Response &res) {
        if (!authorised(req, res)) return;
        // Reading needs the lock as well, because briefing() may publish new spending figures.
        std::lock_guard lock(stateMutex);
        sendJson(res, 200, state.briefing(QDateTime::currentDateTimeUtc()));
    });
    server.Post("/api/briefing/action", [&](const httplib::Request &req, httplib::Response &res) {
        if (!authorised(req, res)) return;
        // Declared outside the block so that the lock covers only the change itself; logging and
        // building the reply happen after it is released.
        pinnet::demo::ActionOutcome outcome;
        {
            std::lock_guard lock(stateMutex);
            outcome =
                state.apply(QByteArray::fromStdString(req.body), QDateTime::currentDateTimeUtc());
        }
        if (outcome.captured) print("inbox: " + printable(outcome.captured->toStdString()));
        sendJson(res, outcome.status, outcome.body);
    });
    // Only the method, path and status are logged, so the key in the header does not appear.
    server.set_logger([&](const httplib::Request &req, const httplib::Response &res) {
        print(printable(req.method) + " " + printable(req.path) + " " + std::to_string(res.status));
    });

    // From here on this is the real port, or -1 if binding failed. With --port 0 the number is
    // known only after the bind.
    int bound = port;
    if (port == 0)
        bound = server.bind_to_any_port("127.0.0.1");
    else if (!server.bind_to_port("127.0.0.1", port))
        bound = -1;
    if (bound <= 0) {
        std::fprintf(stderr, "pinnet-demo-server: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }

    // Binding and listening are separate steps so that the address can be printed in between; it
    // must use the bound port, as the requested one may be 0.
    const std::string base = "http://127.0.0.1:" + std::to_string(bound);
    print("Pinnet demo server listening on " + base);
    print("Endpoint URL: " + base + "/api/briefing");
    print("API token: the one you gave (it is never printed)");
    // Blocks here and serves until the server stops, so Qt's own event loop is never started.
    return server.listen_after_bind() ? 0 : 1;
}
