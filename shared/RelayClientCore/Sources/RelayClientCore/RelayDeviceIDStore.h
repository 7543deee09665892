#pragma once

#include <QString>

// Where a relay client gets this device's stable id.
class RelayDeviceIDStore {
public:
    virtual ~RelayDeviceIDStore() = default;
    virtual QString deviceID() const = 0;
};
