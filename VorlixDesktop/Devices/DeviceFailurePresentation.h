#pragma once

#include <Foundation/RelayFailure.h>
#include <UiKit/ActionableFailure.h>

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What a Devices section shows when its relay request failed: an icon by what
// went wrong, the explained sentence (or, for an error no rule explains, a
// general sentence with the relay's own words underneath), and the offered
// button: the rule's remedy or a retry of the section. Made when shown, in the
// language of that moment.
class DeviceFailurePresentation {
    Q_GADGET
    QML_VALUE_TYPE(deviceFailurePresentation)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QString detail MEMBER detail)
    // "" when there is no button.
    Q_PROPERTY(QString actionTitle MEMBER actionTitle)
    Q_PROPERTY(bool isRetry MEMBER isRetry)
    Q_PROPERTY(bool isRemedy MEMBER isRemedy)
    Q_PROPERTY(QString code MEMBER code)
public:
    QString icon;
    QString message;
    QString detail;
    QString actionTitle;
    bool isRetry = false;
    bool isRemedy = false;
    QString code;

    // From the failure presentation's answer for `failure`.
    static DeviceFailurePresentation from(const ActionableFailure &resolved, const RelayFailure &failure);

    bool operator==(const DeviceFailurePresentation &) const = default;
};

Q_DECLARE_METATYPE(DeviceFailurePresentation)
