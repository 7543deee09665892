#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>

// One machine the user can choose: a row of the machine picker and an entry of
// the machine switcher's menu.
struct MachinePickerItem {
    Q_GADGET
    QML_VALUE_TYPE(machinePickerItem)
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(bool isLocal MEMBER isLocal)
    // Whether the relay says if it is connected, and what it says.
    Q_PROPERTY(bool isOnlineKnown READ isOnlineKnown)
    Q_PROPERTY(bool isOnline READ isOnlineValue)
    Q_PROPERTY(QString menuLabel READ menuLabel)

public:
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

    bool isOnlineKnown() const { return isOnline.has_value(); }
    bool isOnlineValue() const { return isOnline.value_or(false); }

    bool operator==(const MachinePickerItem &) const = default;
};

Q_DECLARE_METATYPE(MachinePickerItem)
