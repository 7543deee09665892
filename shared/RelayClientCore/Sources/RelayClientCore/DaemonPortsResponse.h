#pragma once

#include <RelayClientCore/LocalServerPort.h>
#include <WireCore/JsonReader.h>

#include <QList>
#include <QString>

#include <optional>

// The ports report of one Mac; one bad port fails the report.
struct DaemonPortsResponse {
    std::optional<QString> lanIp;
    QList<LocalServerPort> ports;

    bool operator==(const DaemonPortsResponse &) const = default;
};

std::optional<DaemonPortsResponse> readDaemonPortsResponse(JsonReader &reader);
