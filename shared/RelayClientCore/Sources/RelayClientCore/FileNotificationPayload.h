#pragma once

#include <WireCore/JsonReader.h>

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <optional>

// A file an agent sent to the user, downloaded by its token.
struct FileNotificationPayload {
    QString token;
    QString filename;
    int64_t size = 0;
    QString mimeType;

    bool operator==(const FileNotificationPayload &) const = default;

    // {"token","filename","size","mimeType"}, in that order, all present.
    QByteArray toJson() const;
};

size_t qHash(const FileNotificationPayload &payload, size_t seed = 0);

// Reads with a strict reader; all four fields are required.
std::optional<FileNotificationPayload> readFileNotificationPayload(JsonReader &reader);
