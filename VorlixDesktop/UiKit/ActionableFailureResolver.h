#pragma once

#include "ActionableFailure.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;

// Turns the raw text of a failed relay request into what the actionable
// failure row shows, and runs the remedies its buttons name. The app hands it
// the account layer's resolver and remedies; without them every failure is
// unrecognised.
class ActionableFailureResolver : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    enum class Action { None, Retry, Remedy };

    struct Resolved {
        QString message;
        std::optional<QString> actionTitle;
        Action action = Action::None;
        std::optional<QString> code;
    };

    using Resolver = std::function<Resolved(const QString &raw, bool hasRetry)>;
    using RemedyHandler = std::function<void(const QString &code)>;

    // Not default-constructible: QML takes the app's instance from create().
    ActionableFailureResolver(Resolver resolver, RemedyHandler remedies, QObject *parent = nullptr);
    static ActionableFailureResolver *create(QQmlEngine *engine, QJSEngine *);

    // The unrecognised-failure answer: the raw text, and a retry when one is given.
    static Resolved unrecognised(const QString &raw, bool hasRetry);

    Q_INVOKABLE ActionableFailure resolve(const QString &raw, bool hasRetry) const;
    Q_INVOKABLE void performRemedy(const QString &code) const;

private:
    Resolver m_resolver;
    RemedyHandler m_remedies;
};
