#pragma once

#include "RelayDeviceIDStore.h"

// A fixed device id (or none), for tests and previews.
class InMemoryRelayDeviceIDStore final : public RelayDeviceIDStore {
public:
    explicit InMemoryRelayDeviceIDStore(std::optional<QString> id) : m_id(std::move(id)) {}
    std::optional<QString> deviceID() const override { return m_id; }
    const std::optional<QString> &id() const { return m_id; }

private:
    const std::optional<QString> m_id;
};
