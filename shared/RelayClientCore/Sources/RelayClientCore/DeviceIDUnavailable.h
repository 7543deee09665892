#pragma once

#include <stdexcept>

// This device's id could not be read (the keychain was locked or did not
// answer in time) and none is kept yet, so no request that names the device
// is sent: a new id would make the relay see a new device. Try again later.
class DeviceIDUnavailable : public std::runtime_error {
public:
    DeviceIDUnavailable() : std::runtime_error("this device's id cannot be read now; try again") {}
};
