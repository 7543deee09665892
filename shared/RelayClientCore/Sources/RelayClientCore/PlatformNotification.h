#pragma once

#include <RelayClientCore/FileNotificationPayload.h>
#include <WireCore/JsonReader.h>

#include <QString>

#include <cstdint>
#include <optional>

// One platform notification; may carry a file an agent sent or refer to a pane.
// Only `id` is required; the "payload" object is read twice, as a file and as a pane.
struct PlatformNotification {
    QString id;
    QString title;
    QString body;
    QString kind = QStringLiteral("info");
    int64_t createdAtMs = 0;
    bool read = false;
    std::optional<FileNotificationPayload> file;
    std::optional<QString> paneId;
    std::optional<QString> paneLabel;

    bool isFile() const { return file.has_value(); }

    bool operator==(const PlatformNotification &) const = default;
};

std::optional<PlatformNotification> readPlatformNotification(JsonReader &reader);
