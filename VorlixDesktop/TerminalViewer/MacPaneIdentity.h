#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

// The one identity text of a pane that every view naming a pane shows (its
// id and a context such as its tmux location, joined by a middle dot), and
// copying a pane's id for the user.
class MacPaneIdentity : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static MacPaneIdentity *create(QQmlEngine *, QJSEngine *) { return new MacPaneIdentity; }

    // Both trimmed of white space and line breaks: "id · context", or the one
    // that is not empty; none when both are empty. Pure; any thread.
    static std::optional<QString> display(const std::optional<QString> &paneId, const std::optional<QString> &context);
    // For views: "" stands for none.
    Q_INVOKABLE QString displayText(const QString &paneId, const QString &context) const;

    // Replaces whatever the clipboard held with `paneId`, unchanged, as plain
    // text. An empty id changes nothing.
    Q_INVOKABLE void copyPaneId(const QString &paneId) const;
};
