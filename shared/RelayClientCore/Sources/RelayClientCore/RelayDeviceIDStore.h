#pragma once

#include <QString>

#include <optional>

// Where a relay client gets this device's stable id. None when the id cannot
// be read now and none may be made in its place (the caller tries later).
class RelayDeviceIDStore {
public:
    virtual ~RelayDeviceIDStore() = default;
    virtual std::optional<QString> deviceID() const = 0;
};
