#pragma once

#include <QString>

#include <optional>

class JsonReader;

// A system privacy grant the tool cannot revoke and the user removes by hand:
// "id", "title", "detail" and "settingsURL" (the settings page that shows it).
struct UninstallManualTCC {
    QString id;
    QString title;
    QString detail;
    QString settingsURL;

    bool operator==(const UninstallManualTCC &) const = default;
    static std::optional<UninstallManualTCC> read(JsonReader &reader);
};
