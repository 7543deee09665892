#pragma once

#include "RunningPulseAttached.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The running-pulse environment, read in QML as attached properties.
class RunningPulse : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("RunningPulse is read through its attached properties")
    QML_ATTACHED(RunningPulseAttached)
public:
    static RunningPulseAttached *qmlAttachedProperties(QObject *object) { return new RunningPulseAttached(object); }
};
