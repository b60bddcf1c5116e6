#pragma once

// The only road to the user's server: GET the briefing, POST actions to "<endpoint>/action".

#include "pinnet_action.h"
#include "result.h"
#include "sleeper.h"

#include "model/briefing.h"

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
    static PinnetService &shared();

    QCoro::Task<Result<Briefing>> fetchBriefing(QString endpoint);
    QCoro::Task<Result<ActionResult>> perform(PinnetAction action, QString endpoint);

    // Trim white space, then every "/" at both ends, then append "/action".
    static QString actionURL(const QString &endpoint);
    // The string under "error" of a JSON object body, else none.
    static std::optional<QString> errorMessage(const QByteArray &body);

    // Test seams: the retry pauses go through the sleeper; the two session limits
    // (15 s without data, 30 s for the whole exchange) can be shortened.
    void setSleeper(Sleeper sleeper);
    void setTimeouts(std::chrono::milliseconds withoutData, std::chrono::milliseconds whole);

private:
    PinnetService();
    ~PinnetService();

    QCoro::Task<Result<QByteArray>> send(QString endpoint, QByteArray method, QByteArray body,
                                         int attempts);
    QCoro::Task<Result<QByteArray>> sendOnce(QString endpoint, QByteArray method,
                                             QByteArray body);

    std::unique_ptr<QNetworkAccessManager> m_session;
    Sleeper m_sleep;
    std::chrono::milliseconds m_withoutData{15000};
    std::chrono::milliseconds m_whole{30000};
};

} // namespace pinnet
