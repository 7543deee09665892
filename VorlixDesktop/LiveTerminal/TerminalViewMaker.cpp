/*
 * Builds terminal web views from one QML component in two phases: beginCreate makes the view, then
 * it gets its parents and initial properties, and completeCreate finishes it. That order lets the
 * view's completion code find its parent and properties already set.
 */
#include "TerminalViewMaker.h"

#include "RealTerminalLog.h"

#include <QQmlContext>
#include <QQuickItem>

TerminalViewMaker::TerminalViewMaker(QQmlEngine &engine, QObject *parent)
    : QObject(parent), m_engine(engine),
      m_component(&engine, QUrl(QStringLiteral("qrc:/Vorlix/LiveTerminal/TerminalWebView.qml")))
{
}

TerminalViewMaker *TerminalViewMaker::create(QQmlEngine *engine, QJSEngine *)
{
    return new TerminalViewMaker(*engine);
}

QQuickItem *TerminalViewMaker::make(QQuickItem *parent, const QVariantMap &properties)
{
    if (!parent)
        return nullptr;
    QObject *made = m_component.beginCreate(m_engine.rootContext());
    auto *view = qobject_cast<QQuickItem *>(made);
    if (!view) {
        // Null after a failed creation, when deleting does nothing; otherwise an object of another
        // type that nobody owns yet.
        delete made;
        qCWarning(lcRealTerminal).noquote() << "TERMINAL_VIEW_NOT_MADE" << m_component.errorString();
        return nullptr;
    }
    view->setParent(parent);
    view->setParentItem(parent);
    m_component.setInitialProperties(view, properties);
    m_component.completeCreate();
    // Its parent owns it, not the JavaScript that asked for it.
    QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
    return view;
}
