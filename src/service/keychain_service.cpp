#include "keychain_service.h"

#include "secret_store.h"

#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace pinnet {

namespace {

// One thread for every keyring call: libsecret may block on a prompt, and running the
// calls one after another keeps a save's delete-then-add from interleaving with a read.
QThreadPool &worker()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool; // lives as long as the process, like the service
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

} // namespace

KeychainService &KeychainService::shared()
{
    static KeychainService *instance = new KeychainService;
    return *instance;
}

// g++ 12 mishandles temporaries with destructors inside a co_await expression, so each
// future is a named local before it is awaited.

QCoro::Task<std::optional<QString>> KeychainService::getToken()
{
    QFuture<std::optional<std::string>> lookup =
        QtConcurrent::run(&worker(), [] { return secret_store::lookup(service, account); });
    const std::optional<std::string> bytes = co_await lookup;
    if (!bytes) co_return std::nullopt;
    co_return QString::fromUtf8(bytes->data(), static_cast<qsizetype>(bytes->size()));
}

QCoro::Task<bool> KeychainService::setToken(QString token)
{
    const QByteArray trimmed = token.trimmed().toUtf8();
    if (trimmed.isEmpty()) {
        const bool deleted = co_await deleteToken();
        co_return deleted;
    }
    std::string secret(trimmed.constData(), static_cast<size_t>(trimmed.size()));
    QFuture<bool> replace = QtConcurrent::run(&worker(), [secret = std::move(secret)] {
        // The old item goes first: one stored by another client may carry other
        // attributes and would not be replaced by the add.
        secret_store::clear(service, account);
        return secret_store::store(service, account, secret, "Pinnet API token");
    });
    const bool stored = co_await replace;
    co_return stored;
}

QCoro::Task<bool> KeychainService::deleteToken()
{
    QFuture<bool> clear =
        QtConcurrent::run(&worker(), [] { return secret_store::clear(service, account); });
    const bool cleared = co_await clear;
    co_return cleared;
}

} // namespace pinnet
