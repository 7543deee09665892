#pragma once

#include "MachineName.h"

#include <utility>

// Test double: a fixed pretty name and host name, or none.
class InMemoryMachineName final : public MachineName {
public:
    explicit InMemoryMachineName(std::optional<QString> name = std::nullopt,
                                 std::optional<QString> hostName = std::nullopt)
        : m_name(std::move(name)), m_hostName(std::move(hostName))
    {
    }

    // Copies: QCoro's co_return moves from a non-const lvalue.
    QCoro::Task<std::optional<QString>> prettyName() override { co_return std::as_const(m_name); }
    QCoro::Task<std::optional<QString>> hostName() override { co_return std::as_const(m_hostName); }

private:
    std::optional<QString> m_name;
    std::optional<QString> m_hostName;
};
