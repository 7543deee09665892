#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the terminal column shows in place of the terminal for a viewer state
// without one: a symbol (or a spinner), a title, a message and at most one
// action. The texts are already looked up.
class ViewerEmptyStateContent {
    Q_GADGET
    QML_VALUE_TYPE(viewerEmptyStateContent)
    Q_PROPERTY(QString systemImage MEMBER systemImage)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QString actionTitle MEMBER actionTitle)
    Q_PROPERTY(bool hasAction READ hasAction)
    Q_PROPERTY(bool showsProgress MEMBER showsProgress)
public:
    enum class Action { None, StartDaemon, CreateTeam, SignIn, RetryRosterFeed };
    Q_ENUM(Action)

    QString systemImage;
    QString title;
    QString message;
    QString actionTitle;  // empty with Action::None
    Action action = Action::None;
    bool showsProgress = false;

    bool hasAction() const { return action != Action::None; }

    bool operator==(const ViewerEmptyStateContent &) const = default;
};

Q_DECLARE_METATYPE(ViewerEmptyStateContent)
