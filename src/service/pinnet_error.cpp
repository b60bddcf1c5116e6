/*
 * Describes why an endpoint call failed, as a kind plus the status or text that kind needs. The
 * factories fill the unused parts with 0 or an empty string, so a status means something for
 * serverError alone. PinnetService's send loop asks isRetryable() whether another attempt is
 * worthwhile, while errorDescription() supplies the wording.
 */
#include "pinnet_error.h"

#include <utility>

namespace pinnet {

PinnetError::PinnetError(Kind kind, int status, QString text)
    : m_kind(kind), m_status(status), m_text(std::move(text))
{
}

PinnetError PinnetError::networkError(QString transportDescription)
{
    return PinnetError(Kind::networkError, 0, std::move(transportDescription));
}

// Also carries statuses below 400: a redirect that was not followed arrives here as, say, 302.
PinnetError PinnetError::serverError(int status)
{
    return PinnetError(Kind::serverError, status, {});
}

PinnetError PinnetError::actionRejected(QString message)
{
    return PinnetError(Kind::actionRejected, 0, std::move(message));
}

PinnetError PinnetError::notConfigured()
{
    return PinnetError(Kind::notConfigured, 0, {});
}

PinnetError PinnetError::invalidURL()
{
    return PinnetError(Kind::invalidURL, 0, {});
}

PinnetError PinnetError::unauthorized()
{
    return PinnetError(Kind::unauthorized, 0, {});
}

PinnetError PinnetError::invalidResponse()
{
    return PinnetError(Kind::invalidResponse, 0, {});
}

PinnetError PinnetError::invalidToken()
{
    return PinnetError(Kind::invalidToken, 0, {});
}

bool PinnetError::isRetryable() const
{
    // With 503 or 429 the request may be sent again; with 404 or 302 it is final. A 429 whose body
    // has an "error" string becomes actionRejected in sendOnce(), so it is not retried.
    switch (m_kind) {
    case Kind::networkError:
        return true;
    case Kind::serverError:
        // A bare 429 is the server asking us to slow down, not refusing the request.
        return m_status >= 500 || m_status == 429;
    // A kind added later lands here and is not retried unless it gets its own case.
    default:
        return false;
    }
}

QString PinnetError::errorDescription() const
{
    switch (m_kind) {
    // These two show text that came from outside, the transport's or the server's, exactly as it
    // was stored.
    case Kind::networkError:
    case Kind::actionRejected:
        return m_text;
    case Kind::serverError:
        return QStringLiteral("Server error (%1)").arg(m_status);
    case Kind::notConfigured:
        return QStringLiteral("Endpoint URL or token not set");
    case Kind::invalidURL:
        return QStringLiteral("Invalid endpoint URL");
    case Kind::unauthorized:
        return QStringLiteral("Token rejected (401)");
    case Kind::invalidResponse:
        return QStringLiteral("Invalid response from server");
    case Kind::invalidToken:
        return QStringLiteral("The stored token has a line break in it \u2014 enter it again "
                              "in Settings");
    }
    return {};
}

} // namespace pinnet
