#pragma once

#include "UninstallItem.h"
#include "UninstallManualTCC.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class JsonReader;

// The dry run's reply: exactly what an execution of "planId" removes and
// what it leaves. Every key is required; extra keys are ignored.
struct UninstallPlan {
    QString planId;
    bool removeLocalData = false;
    std::vector<UninstallItem> willRemove;
    std::vector<UninstallItem> retained;
    std::vector<UninstallManualTCC> manualTCC;
    QString notice;

    bool operator==(const UninstallPlan &) const = default;
    static std::optional<UninstallPlan> read(JsonReader &reader);
    // The tool's standard output; none with the reason in `error`.
    static std::optional<UninstallPlan> decode(const QByteArray &json, QString *error);
};
