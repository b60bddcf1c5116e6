#pragma once

// Where the API token lives. The program's store is the system keyring (KeychainService);
// tests hand in one of their own.

#include <QCoroTask>
#include <QString>
#include <optional>

namespace pinnet {

class TokenStore
{
public:
    virtual ~TokenStore() = default;

    // The token exactly as stored; none when missing or empty, or on any error.
    virtual QCoro::Task<std::optional<QString>> getToken() = 0;
    // Stores the token trimmed of white space; a blank one deletes. True when stored.
    virtual QCoro::Task<bool> setToken(QString token) = 0;
    // True when a token was deleted or there was none.
    virtual QCoro::Task<bool> deleteToken() = 0;
};

} // namespace pinnet
