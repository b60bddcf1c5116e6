#pragma once

// The API token, kept as one Secret Service item with the attributes
// service = "com.pinnet.app", account = "briefingToken". libsecret may block (a locked
// keyring asks for its password), so every call runs on one worker thread and the
// main thread co_awaits it.

#include "token_store.h"

namespace pinnet {

class KeychainService final : public TokenStore
{
public:
    // The one store of the process: every call goes through its single worker thread.
    static KeychainService &shared();

    // None also when the stored bytes are not UTF-8.
    QCoro::Task<std::optional<QString>> getToken() override;
    // Deletes the old item, then stores, so an item another client stored is replaced.
    QCoro::Task<bool> setToken(QString token) override;
    QCoro::Task<bool> deleteToken() override;

    static constexpr const char *service = "com.pinnet.app";
    static constexpr const char *account = "briefingToken";

private:
    KeychainService() = default;
};

} // namespace pinnet
