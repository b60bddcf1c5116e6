#pragma once

// The only road to the user's server: GET the briefing, POST actions to "<endpoint>/action".

#include "model/briefing.h"
#include "pinnet_action.h"
#include "result.h"
#include "sleeper.h"
#include "token_store.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace pinnet {

class PinnetService
{
public:
    struct Options
    {
        Sleeper sleeper;                              // the retry pauses; empty: real timers
        std::chrono::milliseconds withoutData{15000}; // no byte for this long ends an exchange
        std::chrono::milliseconds whole{30000};       // and no exchange lasts longer
    };

    // The program's client: the keyring's token, real pauses and limits. Never released,
    // because replies may still be finishing while the application shuts down.
    static PinnetService &shared();

    // `tokens` must outlive the client.
    explicit PinnetService(TokenStore &tokens);
    PinnetService(TokenStore &tokens, Options options);
    ~PinnetService();
    PinnetService(const PinnetService &) = delete;
    PinnetService &operator=(const PinnetService &) = delete;

    QCoro::Task<Result<Briefing>> fetchBriefing(QString endpoint);
    QCoro::Task<Result<ActionResult>> perform(PinnetAction action, QString endpoint);

    // Trim white space, then every "/" at both ends, then append "/action".
    static QString actionURL(const QString &endpoint);
    // The string under "error" of a JSON object body, else none.
    static std::optional<QString> errorMessage(const QByteArray &body);

    std::chrono::milliseconds withoutDataLimit() const { return m_withoutData; }
    std::chrono::milliseconds wholeExchangeLimit() const { return m_whole; }

    // A reply body longer than this is refused (invalidResponse) as soon as it shows, so a
    // runaway server cannot fill memory. A real briefing is a few kilobytes.
    static constexpr qint64 kMaxBodyBytes = 1 << 20;

    // The pause before retrying after failed attempt `i` (0-based): 0.5 s doubled per
    // attempt, as long as milliseconds can hold it; none from the 64th attempt on.
    static std::chrono::milliseconds retryPause(int i);

    // The HTTP session every exchange goes through; each reply in flight is its child.
    const QNetworkAccessManager &session() const { return *m_session; }

private:
    QCoro::Task<Result<QByteArray>> send(QString endpoint, QByteArray method, QByteArray body,
                                         int attempts);
    QCoro::Task<Result<QByteArray>> sendOnce(QString endpoint, QByteArray method, QByteArray body);

    TokenStore &m_tokens;
    std::unique_ptr<QNetworkAccessManager> m_session;
    Sleeper m_sleep;
    std::chrono::milliseconds m_withoutData;
    std::chrono::milliseconds m_whole;
};

} // namespace pinnet
