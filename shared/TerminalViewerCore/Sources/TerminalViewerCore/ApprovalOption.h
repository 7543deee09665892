#pragma once

#include <QString>

#include <cstdint>

// One answer of an awaiting prompt: its position from 1, the text shown and
// the value sent back.
struct ApprovalOption {
    int64_t index = 0;
    QString label;
    QString value;

    bool operator==(const ApprovalOption &) const = default;
};
