#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The state of the pairing code's request, shown by the Devices page. (The
// lists' loads are the shared LoadState: not asked yet is idle, no credential
// is unavailable.)
class DeviceLoad : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Holds enums only")
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
public:
    enum class PairCodeKind { Idle, Loading, Ready, Failed };
    Q_ENUM(PairCodeKind)
};
