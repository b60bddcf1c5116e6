/*
 * Holds one fetch outcome as a kind plus its payload. The constructor is private, so new states
 * come from the four factories, which keep kind and payload in step.
 */
#pragma once

#include "model/briefing.h"

#include <QString>
#include <optional>

namespace pinnet {

// Outcome of the latest fetch.
class LoadState
{
public:
    enum class Kind { idle, loading, loaded, failed };

    static LoadState idle() { return LoadState(Kind::idle); }
    static LoadState loading() { return LoadState(Kind::loading); }
    static LoadState loaded(Briefing briefing);
    static LoadState failed(QString message);

    Kind kind() const { return m_kind; }
    bool isFailed() const { return m_kind == Kind::failed; }
    const std::optional<Briefing> &briefing() const { return m_briefing; } // loaded only
    QString message() const { return m_message; }                          // failed only

    // Compares the payload as well as the kind: two loaded states with different briefings are
    // unequal.
    bool operator==(const LoadState &) const = default;

private:
    explicit LoadState(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    std::optional<Briefing> m_briefing;
    QString m_message;
};

} // namespace pinnet
