#pragma once

#include "MachineName.h"

// Test double: a fixed pretty name, or none.
class InMemoryMachineName final : public MachineName {
public:
    explicit InMemoryMachineName(std::optional<QString> name = std::nullopt) : m_name(std::move(name)) {}

    QCoro::Task<std::optional<QString>> prettyName() override { co_return m_name; }

private:
    std::optional<QString> m_name;
};
