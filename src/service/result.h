#pragma once

#include "pinnet_error.h"

#include <utility>
#include <variant>

namespace pinnet {

// The value of an endpoint call or the PinnetError that ended it.
template <typename T> class Result
{
public:
    Result(T value) : m_v(std::move(value)) {}
    Result(PinnetError error) : m_v(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_v); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return std::get<T>(m_v); }
    T &value() { return std::get<T>(m_v); }
    const PinnetError &error() const { return std::get<PinnetError>(m_v); }

private:
    std::variant<T, PinnetError> m_v;
};

} // namespace pinnet
