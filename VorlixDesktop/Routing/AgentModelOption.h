#pragma once

#include <QString>

// One entry of a model picker: the value handed to the daemon when a team or
// group is made (its identity) and the text shown.
struct AgentModelOption {
    QString value;
    QString label;

    bool operator==(const AgentModelOption &) const = default;
};
