#pragma once

#include <QByteArray>
#include <QFileDevice>

#include <optional>

// What a tracked write learns of its target before replacing it, so that the
// file can be put back when the edit cannot be recorded.
struct FileSnapshot {
    bool exists = false;
    std::optional<QByteArray> bytes;               // when they could be read
    std::optional<QFileDevice::Permissions> permissions;  // when the attributes could be read
};
