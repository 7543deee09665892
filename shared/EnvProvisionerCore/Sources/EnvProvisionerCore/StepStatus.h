#pragma once

#include <QString>

// One entry of the installer's progress list: a fixed id, the string-table
// key of its label, and whether the installer's output has passed it.
struct StepStatus {
    QString id;
    QString labelKey;
    bool done = false;
    bool operator==(const StepStatus &) const = default;
};
