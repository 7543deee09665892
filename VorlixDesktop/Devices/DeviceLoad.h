#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The states the Devices page's sections show: a list's load and the pairing
// code's request. The enums live here so the page's stores share them.
class DeviceLoad : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Holds enums only")
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
public:
    // Unchecked: not asked yet. Unavailable: no credential (the pending list
    // without a daemon token: this computer is not paired; the device list
    // without an account token: signed out).
    enum class LoadKind { Unchecked, Unavailable, Loading, Loaded, Failed };
    Q_ENUM(LoadKind)
    enum class PairCodeKind { Idle, Loading, Ready, Failed };
    Q_ENUM(PairCodeKind)

    struct LoadState {
        LoadKind kind = LoadKind::Unchecked;
        QString message;  // Failed
        static LoadState of(LoadKind kind) { return {kind, {}}; }
        static LoadState failed(const QString &message) { return {LoadKind::Failed, message}; }
        bool operator==(const LoadState &) const = default;
    };
};
