#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

class JsonReader;

// One item of an uninstall plan, as the daemon's tool names it: "key" (its
// identity), "target", "locator" (where it lies), "title" and an optional
// "reason" (why it is listed where it is).
struct UninstallItem {
    QString key;
    QString target;
    QString locator;
    QString title;
    std::optional<QString> reason;

    bool operator==(const UninstallItem &) const = default;
    static std::optional<UninstallItem> read(JsonReader &reader);
};
