#pragma once

#include <WireCore/JsonReader.h>

#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

// One relay tunnel: a public URL forwarding to one port of one Mac.
struct TunnelEntry {
    QString slug;
    QString url;
    std::optional<QString> authUrl;
    std::optional<QString> expiresAt;
    std::optional<int64_t> daemonId;   // not on the wire; set by the caller
    std::optional<int64_t> localPort;  // not on the wire; set by the caller

    const QString &id() const { return slug; }

    // The URL to open: authUrl when present, else url. Absent unless it is a
    // valid http or https URL with a host: the text comes from the relay and
    // is handed to the desktop's URL opener.
    std::optional<QUrl> openURL() const;

    bool operator==(const TunnelEntry &) const = default;

    // "slug", "url", and "authUrl"/"expiresAt" when present; never the two local fields.
    nlohmann::json toJson() const;
};

std::optional<TunnelEntry> readTunnelEntry(JsonReader &reader);
