#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the actionable failure row shows for one failed relay request: the
// readable message and, when there is one, the button: a retry of the failed
// operation or the remedy with the rule's code.
class ActionableFailure {
    Q_GADGET
    QML_VALUE_TYPE(actionableFailure)
    Q_PROPERTY(QString message MEMBER message)
    // "" when there is no button.
    Q_PROPERTY(QString actionTitle MEMBER actionTitle)
    Q_PROPERTY(bool isRetry MEMBER isRetry)
    Q_PROPERTY(bool isRemedy MEMBER isRemedy)
    // The rule's code ("" when no rule explained the text).
    Q_PROPERTY(QString code MEMBER code)
public:
    QString message;
    QString actionTitle;
    bool isRetry = false;
    bool isRemedy = false;
    QString code;

    bool operator==(const ActionableFailure &) const = default;
};

Q_DECLARE_METATYPE(ActionableFailure)
