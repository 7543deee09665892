#pragma once

#include <QObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QVariantMap>

class QQuickItem;

// Makes the web views of live terminals (TerminalWebView) in the QML engine's
// root context rather than in the context of whatever places them. A kept
// terminal that its list lets go loses its QML context at once but is deleted
// later, and a web view without a QML engine crashes in the web engine on the
// next page event it hands to QML (a navigation request, a script's answer).
// A view made here keeps its engine for as long as it exists.
class TerminalViewMaker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit TerminalViewMaker(QQmlEngine &engine, QObject *parent = nullptr);
    static TerminalViewMaker *create(QQmlEngine *engine, QJSEngine *);

    // A TerminalWebView filling `parent` (which owns it), with `properties`
    // (at least its "host") set before it completes; null, with a warning,
    // when it cannot be made.
    Q_INVOKABLE QQuickItem *make(QQuickItem *parent, const QVariantMap &properties);

private:
    QQmlEngine &m_engine;
    QQmlComponent m_component;
};
