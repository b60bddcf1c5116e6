#include "pinnet_service.h"

#include "keychain_service.h"
#include "model/decoding.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <variant>

namespace pinnet {

namespace {

// Cookies from the server are neither kept nor sent: every exchange stands alone.
class NoCookieJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// A request body Qt can read only once. When a connection breaks before the answer is in,
// Qt sends the request again by itself (beneath our own retries, and whatever the method);
// it does not when the body cannot be read a second time (ContentReSendError), which is
// the one way Qt offers to turn that off. An empty body works the same.
class OneShotBody : public QIODevice
{
public:
    OneShotBody(QByteArray data, QObject *parent) : QIODevice(parent), m_data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }
    bool reset() override { return false; }
    bool seek(qint64 pos) override { return pos == QIODevice::pos() && QIODevice::seek(pos); }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_data.size() - pos());
        if (n <= 0) return 0;
        std::memcpy(data, m_data.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
};

struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

// Qt flags a non-2xx status as a reply error as well; for those the status decides what
// happened. Everything else means the exchange itself broke down.
bool isStatusError(QNetworkReply::NetworkError error, int status)
{
    switch (error) {
    case QNetworkReply::NoError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return status == 407;
    case QNetworkReply::InsecureRedirectError:
        // A redirect to another origin that we refused to follow: the token stays here and
        // the 3xx is the answer.
        return status >= 300 && status < 400;
    default:
        return false;
    }
}

} // namespace

PinnetService &PinnetService::shared()
{
    static PinnetService *instance = new PinnetService(KeychainService::shared());
    return *instance;
}

PinnetService::PinnetService(TokenStore &tokens) : PinnetService(tokens, Options{}) {}

PinnetService::PinnetService(TokenStore &tokens, Options options)
    : m_tokens(tokens), m_session(std::make_unique<QNetworkAccessManager>()),
      m_sleep(options.sleeper ? std::move(options.sleeper) : realSleeper()),
      m_withoutData(options.withoutData), m_whole(options.whole)
{
    // Nothing persists between exchanges: no disk cache is installed, cookies go nowhere,
    // and a redirect is followed only within the same origin, because Qt copies every
    // header onto a followed redirect, the token included.
    m_session->setCookieJar(new NoCookieJar(m_session.get()));
    m_session->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

PinnetService::~PinnetService() = default;

QString PinnetService::actionURL(const QString &endpoint)
{
    const QString text = endpoint.trimmed();
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char('/'))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char('/'))
        --end;
    return text.mid(begin, end - begin) + QStringLiteral("/action");
}

std::optional<QString> PinnetService::errorMessage(const QByteArray &body)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonValue error = document.object().value(QStringLiteral("error"));
    if (!error.isString()) return std::nullopt;
    return error.toString();
}

QCoro::Task<Result<Briefing>> PinnetService::fetchBriefing(QString endpoint)
{
    // Arguments are named locals: g++ 12 mishandles temporaries inside co_await.
    auto exchange = send(std::move(endpoint), QByteArrayLiteral("GET"), QByteArray(), 3);
    const Result<QByteArray> reply = co_await exchange;
    if (!reply) co_return reply.error();
    BriefingResult decoded = decodeBriefing(reply.value());
    if (auto *briefing = std::get_if<Briefing>(&decoded)) co_return std::move(*briefing);
    co_return PinnetError::invalidResponse();
}

QCoro::Task<Result<ActionResult>> PinnetService::perform(PinnetAction action, QString endpoint)
{
    auto exchange = send(actionURL(endpoint), QByteArrayLiteral("POST"), action.jsonBody(), 3);
    const Result<QByteArray> reply = co_await exchange;
    if (!reply) co_return reply.error();
    co_return decodeActionResult(reply.value());
}

std::chrono::milliseconds PinnetService::retryPause(int i)
{
    if (i < 0) return std::chrono::milliseconds(500);
    if (i >= 64) return std::chrono::milliseconds(0);
    // 500 << i fits 64 bits up to i = 54; beyond that the pause is longer than any clock
    // can count, which is as good as forever.
    if (i <= 54) return std::chrono::milliseconds(qint64{500} << i);
    return std::chrono::milliseconds::max();
}

QCoro::Task<Result<QByteArray>> PinnetService::send(QString endpoint, QByteArray method,
                                                    QByteArray body, int attempts)
{
    const int last = std::max(attempts, 1) - 1;
    for (int i = 0;; ++i) {
        auto attempt = sendOnce(endpoint, method, body);
        Result<QByteArray> result = co_await attempt;
        if (result || !result.error().isRetryable() || i >= last) co_return result;
        const std::chrono::milliseconds pause = retryPause(i);
        if (pause.count() == 0) continue;
        // A copy in this frame: a coroutine lambda's captures live in the callable, which
        // must outlive the pause it starts.
        const Sleeper sleep = m_sleep;
        auto wait = sleep(pause);
        co_await wait;
    }
}

QCoro::Task<Result<QByteArray>> PinnetService::sendOnce(QString endpoint, QByteArray method,
                                                        QByteArray body)
{
    // The token is read afresh for every exchange, so a new one takes effect at once.
    auto lookup = m_tokens.getToken();
    const std::optional<QString> token = co_await lookup;
    if (!token) co_return PinnetError::notConfigured();
    // A line break in a header value would end the header and start one of the sender's
    // choosing; such a token is never sent.
    if (token->contains(QLatin1Char('\r')) || token->contains(QLatin1Char('\n')) ||
        token->contains(QChar(u'\0')))
        co_return PinnetError::invalidToken();

    const QString text = endpoint.trimmed();
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid()) co_return PinnetError::invalidURL();

    QNetworkRequest request(url);
    request.setRawHeader("X-Api-Key", token->toUtf8());
    request.setRawHeader("Accept", "application/json");
    if (!body.isEmpty()) request.setRawHeader("Content-Type", "application/json");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(m_withoutData.count()));

    // Every request, GET too, carries a body Qt can read only once (see OneShotBody), so
    // one exchange is one request. Qt then writes "Content-Length: 0" on a GET.
    auto *once = new OneShotBody(body, nullptr);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        m_session->sendCustomRequest(request, method, once));
    once->setParent(reply.get());

    // What ended the exchange early, when we did.
    enum class Cut { none, timedOut, tooLong };
    auto cut = std::make_shared<Cut>(Cut::none);
    QNetworkReply *raw = reply.get();
    const auto stop = [raw, cut](Cut why) {
        if (*cut != Cut::none) return;
        *cut = why;
        raw->abort();
    };

    // The whole exchange is bounded too, not just each silence within it, and to the
    // millisecond: a coarse timer may fire seconds late. A child of the reply, so it goes
    // with it.
    auto *whole = new QTimer(raw);
    whole->setObjectName(QStringLiteral("wholeExchangeLimit"));
    whole->setSingleShot(true);
    whole->setTimerType(Qt::PreciseTimer);
    QObject::connect(whole, &QTimer::timeout, raw, [stop] { stop(Cut::timedOut); });
    whole->start(m_whole);

    // Both what arrives and what it unpacks to (a gzip body is counted after inflating).
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                     [stop](qint64 received, qint64 total) {
                         if (received > kMaxBodyBytes || total > kMaxBodyBytes) stop(Cut::tooLong);
                     });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, stop] {
        if (raw->bytesAvailable() > kMaxBodyBytes) stop(Cut::tooLong);
    });

    co_await raw;
    whole->stop();

    switch (*cut) {
    case Cut::none:
        break;
    case Cut::timedOut:
        // Qt words an abort as "Operation canceled", which reads as if the user had
        // stopped it. Say what happened instead, in Qt's own (translated) words.
        co_return PinnetError::networkError(
            QCoreApplication::translate("QAbstractSocket", "Socket operation timed out"));
    case Cut::tooLong:
        co_return PinnetError::invalidResponse();
    }

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    if (!isStatusError(reply->error(), status)) {
        // Where Qt would have sent the request again, the connection broke before the
        // answer (closed, or answered with something that is not HTTP); Qt's text for that
        // is "Unknown error".
        if (reply->error() == QNetworkReply::ContentReSendError)
            co_return PinnetError::networkError(
                QCoreApplication::translate("QHttp", "Connection closed"));
        // Qt's own inactivity limit cancels the reply too.
        if (reply->error() == QNetworkReply::OperationCanceledError)
            co_return PinnetError::networkError(
                QCoreApplication::translate("QAbstractSocket", "Socket operation timed out"));
        co_return PinnetError::networkError(reply->errorString());
    }
    if (!statusAttribute.isValid()) co_return PinnetError::invalidResponse();

    const QByteArray data = reply->readAll();
    if (status >= 200 && status < 300) co_return data;
    if (status == 401) co_return PinnetError::unauthorized();
    if (status >= 400 && status < 500) {
        if (auto message = errorMessage(data)) co_return PinnetError::actionRejected(*message);
    }
    co_return PinnetError::serverError(status);
}

} // namespace pinnet
