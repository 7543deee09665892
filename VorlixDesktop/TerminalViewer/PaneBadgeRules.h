#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

// What the pane badges draw for a row's fields: which role pill, the
// location chip's text, the agent-kind badge's label and tint, the status
// badge's caption. Pure; the badges draw themselves from the answers.
class PaneBadgeRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    enum class RolePill { None, Manager, Worker };
    Q_ENUM(RolePill)

    static PaneBadgeRules *create(QQmlEngine *, QJSEngine *) { return new PaneBadgeRules; }

    // Exactly "manager" or "worker" (case and spaces count); anything else none.
    Q_INVOKABLE static RolePill rolePill(const QString &role);

    // The pane id unchanged for the identity-only chip; otherwise the pane's
    // display identity (id and location) and its team joined by a middle dot,
    // or either alone; none when both are missing.
    static std::optional<QString> locationText(const std::optional<QString> &crewId, const QString &paneId,
                                               const QString &paneLocation, bool identityOnly);
    // For views: "" stands for none, except that an identity-only chip always
    // shows (an empty id gives an empty chip).
    Q_INVOKABLE static QString locationChipText(const QString &crewId, const QString &paneId,
                                                const QString &paneLocation, bool identityOnly);

    // The agent-kind badge for a raw kind: its label ("" for shell, unknown
    // and unknown raw values: no badge) and its tint, a colour token name of
    // the kit or "accent" for the accent colour.
    Q_INVOKABLE static QString agentKindLabel(const QString &kind);
    Q_INVOKABLE static QString agentKindTint(const QString &kind);

    // The status caption without white space and line breaks at its ends;
    // "" draws no badge.
    Q_INVOKABLE static QString statusCaption(const QString &caption) { return caption.trimmed(); }
};
