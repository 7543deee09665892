#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// How a name that comes from outside the app is shown: a device, machine,
// team, thread, task, pane, skill or file name. Characters that reorder text
// (the bidi embeddings, overrides, isolates and marks) are dropped, so a name
// reads in the order it was written and cannot disguise itself, and control
// characters (escape, line breaks, tabs, …) are drawn as visible symbols
// instead of boxes or breaks. Every view shows such a name through it:
//     text: OutsideName.shown(card.deviceName)
// A longer outside text (a message, a preview, a relay's or a tool's words)
// goes through `shownText`, which keeps its line breaks and tabs.
class OutsideName : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static QString display(const QString &name);
    static QString displayText(const QString &text);
    Q_INVOKABLE QString shown(const QString &name) const { return display(name); }
    Q_INVOKABLE QString shownText(const QString &text) const { return displayText(text); }
};
