#pragma once


#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Reply of "attach-info": how to reach the pane's tmux server directly.
struct AttachInfoResult {
    bool ok = false;
    QString tmuxBin;
    QStringList socketArgs;
    std::optional<QString> session;
    std::optional<QString> windowId;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<AttachInfoResult> read(JsonReader &reader);
    static std::optional<AttachInfoResult> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const AttachInfoResult &) const = default;
};
