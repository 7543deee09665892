#pragma once

#include "RelayDeviceIDStore.h"

// A fixed device id, for tests and previews.
class InMemoryRelayDeviceIDStore final : public RelayDeviceIDStore {
public:
    explicit InMemoryRelayDeviceIDStore(QString id) : m_id(std::move(id)) {}
    QString deviceID() const override { return m_id; }
    const QString &id() const { return m_id; }

private:
    const QString m_id;
};
