#pragma once

// A scripted HTTP server on 127.0.0.1 for tests, running on its own threads inside the test
// process (cpp-httplib). It answers every method on every path:
//
//   pinnet::test::TestServer server;                       // listens on a free port at once
//   server.enqueue(TestServer::Answer::json(503));    // first request gets a bare 503
//   server.enqueue(TestServer::Answer::json(200, R"({"ok":true})"));
//   server.setDefault(TestServer::Answer::json(200, briefingJson)); // once the queue is empty
//   ... client calls server.url("/api/briefing") ...
//   QCOMPARE(server.requests().size(), 2);
//   QCOMPARE(server.requests()[0].header("x-api-key"), "secret");
//
// Answers are taken from the queue first (one per request, in order), then from the
// responder if one is set and returns an answer, else the default answer, which starts as
// 200 with the body "{}". Every request is recorded before it is answered, so delayed and
// dropped ones are recorded too. Each connection carries one exchange ("Connection:
// close"), so a client never reuses a socket the server has dropped. All members are
// thread-safe; the destructor stops the server, cutting any delay short.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pinnet::test {

class TestServer
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<QPair<QByteArray, QByteArray>> headers; // extra response headers
        std::chrono::milliseconds delay{0};           // real wait before answering; keep short
        bool dropConnection = false; // send the headers, promise a body, then close the socket
        // Bytes written to the socket as they are instead of an HTTP response, after which
        // the connection is closed; empty: closed without a byte of answer.
        std::optional<QByteArray> raw;
        std::chrono::milliseconds trickle{0}; // with raw: this long before each byte

        static Answer json(int status, QByteArray body = {});
        static Answer html(int status, QByteArray body);
        // A 3xx with a Location header; point it at another TestServer to test origins.
        static Answer redirect(const QString &location, int status = 302);
        // The client sees the exchange break off: a transport error, not a status.
        static Answer dropped();
        // The connection is closed as soon as the request is in: no status line, nothing.
        static Answer closed();
        // Whatever bytes, e.g. not HTTP at all, or a response cut off in its body.
        static Answer rawBytes(QByteArray bytes);
        // A whole 200 response with this body, written one byte per `pause`.
        static Answer trickled(QByteArray body, std::chrono::milliseconds pause);

        Answer &after(std::chrono::milliseconds wait)
        {
            delay = wait;
            return *this;
        }
    };

    struct Request
    {
        QByteArray method;
        QByteArray target;                    // path and query as sent, e.g. "/a/b?x=1"
        QMap<QByteArray, QByteArray> headers; // names lower-cased; repeats joined by ", "
        QByteArray body;

        QByteArray path() const;                         // target without the query
        bool hasHeader(const QByteArray &name) const;    // name in any case
        QByteArray header(const QByteArray &name) const; // empty when missing
    };

    using Responder = std::function<std::optional<Answer>(const Request &)>;

    TestServer();
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    quint16 port() const;
    QString baseUrl() const;                // "http://127.0.0.1:<port>"
    QString url(const QString &path) const; // baseUrl() + path, e.g. url("/api/briefing")

    void enqueue(Answer answer);
    void setDefault(Answer answer);
    void setResponder(Responder responder); // empty function: none
    QList<Request> requests() const;
    // How many answers have gone out in full (a dropped or raw one counts once it is over).
    int answered() const;
    // Forgets recorded requests and queued answers; default and responder back to the start.
    void clear();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace pinnet::test
