#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;

// Turns the raw text of a failed relay request into what the actionable
// failure row shows. The account layer installs the real resolver and the
// handler of its remedies at start; until then every failure is unrecognised.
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

    static ActionableFailureResolver *instance();
    static ActionableFailureResolver *create(QQmlEngine *, QJSEngine *);

    static void setResolver(Resolver resolver);
    static void setRemedyHandler(RemedyHandler handler);
    // The unrecognised-failure answer: the raw text, and a retry when one is given.
    static Resolved unrecognised(const QString &raw, bool hasRetry);

    // {message, actionTitle (or undefined), action: "none"|"retry"|"remedy", code (or undefined)}
    Q_INVOKABLE QVariantMap resolve(const QString &raw, bool hasRetry) const;
    Q_INVOKABLE void performRemedy(const QString &code) const;

private:
    ActionableFailureResolver() = default;
};
