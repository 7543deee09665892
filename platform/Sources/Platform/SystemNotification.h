#pragma once

#include <QList>
#include <QString>

// One notification the app hands to the desktop: identified by the app's own
// identifier (one notification per identifier), with a title, a second line,
// a body, the category it belongs to and the buttons it offers.
struct SystemNotification {
    struct Action {
        QString identifier;  // what the desktop reports back when it is pressed
        QString title;
        bool operator==(const Action &) const = default;
    };

    QString identifier;
    QString category;
    QString title;
    QString subtitle;  // may be empty
    QString body;
    QList<Action> actions;
    // Shown even while the user does not want to be disturbed.
    bool timeSensitive = false;

    bool operator==(const SystemNotification &) const = default;
};
