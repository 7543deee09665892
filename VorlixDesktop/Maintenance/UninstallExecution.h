#pragma once

#include "UninstallPlan.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The execution's reply: the plan as the tool executed it, whether nothing
// of the product is left, and the tool's closing text.
struct UninstallExecution {
    UninstallPlan plan;
    bool fullyClean = false;
    QString completion;

    bool operator==(const UninstallExecution &) const = default;
    static std::optional<UninstallExecution> decode(const QByteArray &json, QString *error);
};
