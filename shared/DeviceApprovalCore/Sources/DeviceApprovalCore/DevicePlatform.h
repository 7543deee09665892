#pragma once

#include <QString>

// The platform a device reports for itself. Open: every text is a platform;
// the five known ones have their own names and symbols.
struct DevicePlatform {
    QString rawValue;

    static DevicePlatform ios() { return {QStringLiteral("ios")}; }
    static DevicePlatform android() { return {QStringLiteral("android")}; }
    static DevicePlatform macos() { return {QStringLiteral("macos")}; }
    static DevicePlatform windows() { return {QStringLiteral("windows")}; }
    static DevicePlatform web() { return {QStringLiteral("web")}; }

    // "iPhone/iPad", "Android", "Mac", "Windows", "Web browser"; "Unknown device"
    // for the empty text; any other text capitalised word by word.
    QString displayName() const;
    // The icon name the Devices page shows for it.
    QString sfSymbolName() const;

    bool operator==(const DevicePlatform &) const = default;
};
