#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The awaiting-you card's rules for QML: which answer options take the
// warning tint, and the reply a send carries.
class ApprovalCardRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ApprovalCardRules(QObject *parent = nullptr) : QObject(parent) {}

    // The label declines, stops or cancels (a substring test on the lower-cased label).
    Q_INVOKABLE bool isCautionOption(const QString &label) const;
    // The reply with white space and line breaks trimmed; empty while an
    // answer is in flight or when nothing is left (then nothing is sent).
    Q_INVOKABLE QString replyToSend(const QString &reply, bool isAnswering) const;
};
