#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// What an agent's avatar draws: the monogram taken from its label (the first
// letter or digit, upper-cased; else the first character; "?" for a blank
// label) and the symbol of its kind (a crown for a team's manager; none for
// an unknown kind, which shows the monogram). Pure.
class AgentAvatarRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static AgentAvatarRules *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE static QString monogram(const QString &label);
    // `kind` by raw value ("claude", "codex", "gemini", "shell", "unknown").
    Q_INVOKABLE static QString symbol(const QString &kind, bool isManager);

private:
    AgentAvatarRules() = default;
};
