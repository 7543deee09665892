#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

// One machine the user can choose: a row of the machine picker and an entry of
// the machine switcher's menu.
struct MachinePickerItem {
    // The Mac's id at the relay; fallbackId for the This Mac row used when the
    // account lists no entry for this computer.
    static constexpr int64_t fallbackId = -1;

    int64_t id = 0;
    QString title;
    QString subtitle;
    bool isLocal = false;
    std::optional<bool> isOnline;
    std::optional<QString> hostName;

    // The title, then " — <host name>" for this Mac, then " (offline)" for a
    // Mac known to be disconnected.
    QString menuLabel() const;

    // For QML: id, title, subtitle, isLocal, isOnline (undefined when not
    // known), hostName (undefined when not known) and menuLabel.
    QVariantMap toVariant() const;

    bool operator==(const MachinePickerItem &) const = default;
};
