#pragma once

// For the render tools: a token that is always there and a server on 127.0.0.1 that holds
// requests open, so the pictures show real busy states (an action in flight) for as long as
// they are looked at.

#include "service/token_store.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace pinnet {

class FixedToken final : public TokenStore
{
public:
    QCoro::Task<std::optional<QString>> getToken() override
    {
        co_return std::optional<QString>(QStringLiteral("sheet"));
    }
    QCoro::Task<bool> setToken(QString) override { co_return false; }
    QCoro::Task<bool> deleteToken() override { co_return false; }
};

// Answers a GET with `briefing` when one is set, requests under /quick at once ({"ok":true},
// or 404 for a GET without a briefing), and holds every other one open, so an action sent
// there stays in flight for as long as we look.
class HeldServer : public QTcpServer
{
public:
    HeldServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray head = socket->peek(512);
                    const bool get = head.startsWith("GET");
                    const bool quick = head.contains(" /quick") || (get && !briefing.isEmpty());
                    if (!quick || !head.contains("\r\n\r\n")) return;
                    const QByteArray body = get ? briefing : QByteArray(R"({"ok":true})");
                    const QByteArray status = body.isEmpty() ? "404 Not Found" : "200 OK";
                    socket->readAll();
                    socket->write("HTTP/1.1 " + status +
                                  "\r\nContent-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QByteArray briefing;

    QString endpoint(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(path);
    }
};

} // namespace pinnet
