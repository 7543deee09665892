#pragma once

#include <PairFlowCore/PairFlowStepStatus.h>

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One readiness row of the "Get this computer ready" page as the page draws
// it (a ChecklistGlassRow): its texts in the user's language, its status,
// its action's title ("" for none) and badge, and whether it is shown at all.
class SetupRowValues {
    Q_GADGET
    QML_VALUE_TYPE(setupRowValues)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString title MEMBER title)
    // "pending", "active", "waiting", "done" or "failed".
    Q_PROPERTY(QString status READ statusName)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(QString actionTitle MEMBER actionTitle)
    Q_PROPERTY(QString badge MEMBER badge)
public:
    bool shown = true;
    QString icon;
    QString title;
    PairFlowStepStatus status;
    QString detail;
    QString actionTitle;
    QString badge;

    QString statusName() const;
    bool operator==(const SetupRowValues &) const = default;
};

Q_DECLARE_METATYPE(SetupRowValues)
