#pragma once

// The API token, kept as one Secret Service item with the attributes
// service = "com.pinnet.app", account = "briefingToken". libsecret may block (a locked
// keyring asks for its password), so every call runs on one worker thread and the
// main thread co_awaits it.

#include <QCoroTask>
#include <QString>
#include <optional>

namespace pinnet {

class KeychainService
{
public:
    static KeychainService &shared();

    // The token exactly as stored; none when missing, empty, not UTF-8 or on any error.
    QCoro::Task<std::optional<QString>> getToken();
    // Trims; blank deletes. Otherwise deletes the old item, then stores. True when stored.
    QCoro::Task<bool> setToken(QString token);
    // True when an item was deleted or there was none.
    QCoro::Task<bool> deleteToken();

    static constexpr const char *service = "com.pinnet.app";
    static constexpr const char *account = "briefingToken";

private:
    KeychainService() = default;
};

} // namespace pinnet
