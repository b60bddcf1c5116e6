/*
 * Every request goes through one handler, which records it, picks an answer under a lock, and then
 * either fills in the cpp-httplib response or writes straight to the socket. The test's thread and
 * the server's threads meet in State: one mutex guards the script and the records, and a second
 * with a condition variable guards shutdown. The constructor returns once the accept loop runs.
 * The destructor wakes waiting handlers before it stops the server and joins the thread, so State
 * outlives everything that points to it.
 */
#include "test_server.h"

#include <QMutex>
#include <QMutexLocker>
#include <QQueue>
#include <algorithm>
#include <condition_variable>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <utility>

namespace pinnet::test {

namespace {

// The socket of the exchange a handler serves, which cpp-httplib does not hand it: the one
// connected from the request's remote port to ours.
int socketOf(const httplib::Request &req)
{
    // Starts past the three standard streams. A descriptor that is closed or no socket fails
    // getsockname and is skipped.
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_in local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localSize) != 0) continue;
        // The listening socket has no peer, so it drops out here.
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0) continue;
        // Both ports must match in this direction, because a client in the same process holds the
        // other end. With the server on 40000 and the client on 50000, the client's descriptor has
        // local port 50000 and is passed over.
        if (local.sin_family == AF_INET && ntohs(local.sin_port) == req.local_port &&
            ntohs(peer.sin_port) == req.remote_port)
            return fd;
    }
    return -1;
}

} // namespace

TestServer::Answer TestServer::Answer::json(int status, QByteArray body)
{
    Answer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

TestServer::Answer TestServer::Answer::html(int status, QByteArray body)
{
    Answer answer = json(status, std::move(body));
    answer.contentType = "text/html; charset=utf-8";
    return answer;
}

TestServer::Answer TestServer::Answer::redirect(const QString &location, int status)
{
    Answer answer;
    answer.status = status;
    answer.contentType = "text/plain";
    answer.headers.append(qMakePair(QByteArray("Location"), location.toUtf8()));
    return answer;
}

TestServer::Answer TestServer::Answer::dropped()
{
    Answer answer;
    answer.dropConnection = true;
    return answer;
}

TestServer::Answer TestServer::Answer::closed()
{
    // Empty bytes still set the optional, so handle() takes the raw path, where writeRaw() sends
    // nothing and goes straight to the shutdown.
    return rawBytes({});
}

TestServer::Answer TestServer::Answer::rawBytes(QByteArray bytes)
{
    Answer answer;
    answer.raw = std::move(bytes);
    return answer;
}

TestServer::Answer TestServer::Answer::trickled(QByteArray body, std::chrono::milliseconds pause)
{
    // The pause applies to the header bytes too, while Content-Length counts the body alone. A
    // body of 2 bytes makes 91 bytes in all, so a pause of 10 ms takes at least 910 ms.
    Answer answer = rawBytes("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                             "Connection: close\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\n\r\n" + body);
    answer.trickle = pause;
    return answer;
}

QByteArray TestServer::Request::path() const
{
    const qsizetype query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

bool TestServer::Request::hasHeader(const QByteArray &name) const
{
    // handle() stores the names lower-cased, so the lookup has to lower its argument as well.
    return headers.contains(name.toLower());
}

QByteArray TestServer::Request::header(const QByteArray &name) const
{
    return headers.value(name.toLower());
}

struct TestServer::State
{
    httplib::Server server;
    std::thread thread;
    int port = 0;

    // Guards the queue, fallback, responder, requests and answered count. The port needs no lock:
    // it is set before the thread starts and not changed after.
    mutable QMutex mutex;
    QQueue<Answer> queue;
    Answer fallback = Answer::json(200, "{}");
    Responder responder;
    QList<Request> requests;
    int answered = 0;

    // Lets the destructor cut a delayed answer short instead of waiting it out.
    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopping = false;

    void handle(const httplib::Request &req, httplib::Response &res);
    void writeRaw(int socket, const Answer &answer);
    // Waits, unless the server is stopping; false when it is.
    bool pause(std::chrono::milliseconds wait);
};

bool TestServer::State::pause(std::chrono::milliseconds wait)
{
    std::unique_lock lock(stopMutex);
    // wait_for returns the predicate's value, so a full wait gives true here and a stop gives
    // false. The predicate also catches a stop signalled before the wait began.
    return !stopSignal.wait_for(lock, wait, [this] { return stopping; });
}

void TestServer::State::writeRaw(int socket, const Answer &answer)
{
    const QByteArray &bytes = *answer.raw;
    // Without a trickle everything goes out in one send. Empty bytes make the step 0, but then the
    // loop never runs.
    const qsizetype step = answer.trickle.count() > 0 ? 1 : bytes.size();
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        if (answer.trickle.count() > 0 && !pause(answer.trickle)) break;
        const qsizetype n = std::min(step, bytes.size() - at);
        // MSG_NOSIGNAL turns a write to a client that has hung up into an error; otherwise SIGPIPE
        // could end the whole test process.
        if (::send(socket, bytes.constData() + at, size_t(n), MSG_NOSIGNAL) != n) break;
    }
    // No more writes: whatever cpp-httplib still sends for this exchange goes nowhere.
    ::shutdown(socket, SHUT_RDWR);
}

void TestServer::State::handle(const httplib::Request &req, httplib::Response &res)
{
    Request record;
    record.method = QByteArray::fromStdString(req.method);
    record.target = QByteArray::fromStdString(req.target);
    for (const auto &[name, value] : req.headers) {
        const QByteArray key = QByteArray::fromStdString(name).toLower();
        const QByteArray text = QByteArray::fromStdString(value);
        auto it = record.headers.find(key);
        if (it == record.headers.end())
            record.headers.insert(key, text);
        else
            *it += ", " + text;
    }
    record.body = QByteArray::fromStdString(req.body);

    Answer answer;
    {
        // Recording and dequeuing under one lock keeps them paired: the first request recorded
        // takes the first answer queued, even when requests arrive together.
        QMutexLocker lock(&mutex);
        requests.append(record);
        if (!queue.isEmpty()) {
            answer = queue.dequeue();
        } else {
            std::optional<Answer> chosen;
            if (responder) {
                // Runs a copy, since setResponder() or clear() may replace the member while the
                // lock is released.
                const Responder ask = responder;
                lock.unlock(); // a responder may call back into the server
                chosen = ask(record);
                lock.relock();
            }
            // The fallback is read after relocking, so a responder that calls setDefault() and
            // returns nothing changes the answer to this very request.
            answer = chosen ? *chosen : fallback;
        }
    }

    // The lock is gone by now, so a test can read requests() during the delay. A delay cut short
    // by shutdown still goes on to answer.
    if (answer.delay.count() > 0) pause(answer.delay);

    if (answer.raw) {
        const int socket = socketOf(req);
        if (socket < 0) throw std::runtime_error("TestServer: the exchange's socket is gone");
        writeRaw(socket, answer);
        res.status = 200; // never reaches the client
        return;
    }

    res.status = answer.status;
    for (const auto &[name, value] : answer.headers)
        res.set_header(name.toStdString(), value.toStdString());
    if (answer.dropConnection) {
        // A provider that fails after the headers went out makes the server close the
        // socket with the promised body missing.
        res.set_content_provider(1024, answer.contentType.toStdString(),
                                 [](size_t, size_t, httplib::DataSink &) { return false; });
        return;
    }
    // Only a 204 without a body skips this. A bare 503 still gets its content type and an empty
    // body.
    if (!answer.body.isEmpty() || answer.status != 204)
        res.set_content(answer.body.toStdString(), answer.contentType.toStdString());
}

TestServer::TestServer() : m_state(std::make_unique<State>())
{
    State *state = m_state.get();
    const auto handler = [state](const httplib::Request &req, httplib::Response &res) {
        state->handle(req, res);
    };
    const char *anyPath = R"(.*)";
    state->server.Get(anyPath, handler);
    state->server.Post(anyPath, handler);
    state->server.Put(anyPath, handler);
    state->server.Patch(anyPath, handler);
    state->server.Delete(anyPath, handler);
    state->server.Options(anyPath, handler);
    // Called once a response has been written.
    state->server.set_logger([state](const httplib::Request &, const httplib::Response &) {
        // The client may have read its whole answer shortly before this runs, so a test has to
        // wait for the count and not expect it at once.
        QMutexLocker lock(&state->mutex);
        ++state->answered;
    });
    state->server.set_keep_alive_max_count(1);
    state->server.set_keep_alive_timeout(1);

    // Binding comes before the thread starts, so the port is known and a failure throws in the
    // test's own thread.
    state->port = state->server.bind_to_any_port("127.0.0.1");
    if (state->port <= 0) throw std::runtime_error("TestServer: cannot bind to 127.0.0.1");
    state->thread = std::thread([state] { state->server.listen_after_bind(); });
    // stop() only works once the accept loop runs; the socket already queues connections.
    while (!state->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestServer::~TestServer()
{
    {
        // The flag changes under the lock, so a handler between its check and its sleep cannot
        // miss the signal that follows.
        std::lock_guard lock(m_state->stopMutex);
        m_state->stopping = true;
    }
    m_state->stopSignal.notify_all();
    m_state->server.stop();
    m_state->thread.join();
}

quint16 TestServer::port() const
{
    return static_cast<quint16>(m_state->port);
}

QString TestServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_state->port);
}

QString TestServer::url(const QString &path) const
{
    return baseUrl() + path;
}

void TestServer::enqueue(Answer answer)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->queue.enqueue(std::move(answer));
}

void TestServer::setDefault(Answer answer)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->fallback = std::move(answer);
}

void TestServer::setResponder(Responder responder)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->responder = std::move(responder);
}

QList<TestServer::Request> TestServer::requests() const
{
    // Returns a snapshot; later requests do not appear in a list already taken.
    QMutexLocker lock(&m_state->mutex);
    return m_state->requests;
}

int TestServer::answered() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->answered;
}

void TestServer::clear()
{
    // A request already past its choice of answer is not recalled: it still goes out and adds to
    // the count after the reset.
    QMutexLocker lock(&m_state->mutex);
    m_state->requests.clear();
    m_state->answered = 0;
    m_state->queue.clear();
    m_state->fallback = Answer::json(200, "{}");
    m_state->responder = nullptr;
}

} // namespace pinnet::test
