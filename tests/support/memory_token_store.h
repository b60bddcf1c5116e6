#pragma once

// A token store in memory, for tests that are not about the keyring: it keeps the token as
// the keyring store would (trimmed, blank deletes) and can be told to refuse writes.

#include "service/token_store.h"

namespace pinnet::test {

class MemoryTokenStore final : public TokenStore
{
public:
    explicit MemoryTokenStore(std::optional<QString> token = std::nullopt)
        : stored(std::move(token))
    {
    }

    std::optional<QString> stored;
    bool refuseWrites = false; // as a locked keyring or no Secret Service would
    int reads = 0;
    int writes = 0;

    QCoro::Task<std::optional<QString>> getToken() override
    {
        ++reads;
        if (!stored || stored->isEmpty()) co_return std::nullopt;
        // A copy: QCoro's co_return of an lvalue moves from it, which would empty the store.
        const std::optional<QString> copy = stored;
        co_return copy;
    }

    QCoro::Task<bool> setToken(QString token) override
    {
        ++writes;
        if (refuseWrites) co_return false;
        const QString trimmed = token.trimmed();
        if (trimmed.isEmpty())
            stored.reset();
        else
            stored = trimmed;
        co_return true;
    }

    QCoro::Task<bool> deleteToken() override
    {
        ++writes;
        if (refuseWrites) co_return false;
        stored.reset();
        co_return true;
    }
};

} // namespace pinnet::test
