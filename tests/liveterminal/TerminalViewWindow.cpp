/*
 * Puts one web view and its host into a window and lets a test drive the page with blocking calls.
 * The constructor makes the host first, then the QML item that shows it; a failure there is kept
 * as error text, so waitForPage() has to succeed before the rest is used. Script calls go through
 * evaluate(), which waits for the asynchronous answer, and the screen text and statistics are
 * built on it.
 */
#include "TerminalViewWindow.h"

#include "support/AsyncWait.h"
#include "support/QmlRenderer.h"
#include "support/TestWait.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

TerminalViewWindow::TerminalViewWindow(const QString &paneId, QSize size, TerminalPageHost::Transport transport)
    : m_host(std::make_unique<TerminalPageHost>(paneId, m_opener, TerminalPageHost::defaultPageUrl(), transport))
{
    // Connected before the QML is created, so a page that reports early is not missed. The host is
    // also the context object, which ends the connection with it.
    QObject::connect(m_host.get(), &TerminalPageHost::pageReady, m_host.get(), [this](const QString &context) {
        m_ready = true;
        m_context = context;
    });
    m_engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&m_engine);
    component.setData(R"(
import QtQuick
import Vorlix.LiveTerminal

Rectangle {
    id: canvas
    required property TerminalPageHost host
    color: "#1D2027"
    TerminalWebView {
        anchors.fill: parent
        host: canvas.host
    }
}
)",
                      QUrl(QStringLiteral("qrc:/terminal-view-window.qml")));
    // The engine is the parent, so it frees the context unless dropQmlContext() did so earlier.
    m_qmlContext = new QQmlContext(m_engine.rootContext(), &m_engine);
    m_root.reset(component.createWithInitialProperties({{QStringLiteral("host"), QVariant::fromValue(m_host.get())}},
                                                       m_qmlContext));
    auto *item = qobject_cast<QQuickItem *>(m_root.get());
    // A constructor has no result to return, so the QML errors are kept for waitForPage() and the
    // window stays unshown.
    if (!item) {
        m_error = component.errorString();
        return;
    }
    m_window.resize(size);
    item->setParentItem(m_window.contentItem());
    item->setSize(QSizeF(size));
    m_window.show();
}

TerminalViewWindow::~TerminalViewWindow()
{
    // The host is torn down while its view still exists; the view then goes before the window,
    // engine and host, which are members destroyed after this body.
    m_host->teardown();
    m_root.reset();
}

QQuickItem *TerminalViewWindow::webView() const
{
    return m_root ? m_root->findChild<QQuickItem *>(QStringLiteral("terminalWebView")) : nullptr;
}

bool TerminalViewWindow::waitForPage(std::chrono::milliseconds timeout)
{
    if (!m_error.isEmpty())
        return false;
    if (!TestWait::until([this]() { return m_ready; }, int(timeout.count()))) {
        // Kept as the error, so a later call fails at once instead of waiting again.
        m_error = QStringLiteral("the page did not report it started");
        return false;
    }
    return true;
}

QVariant TerminalViewWindow::evaluate(const TerminalPageCall &call, std::chrono::milliseconds timeout)
{
    // The outer wait is one second longer, 11 s for the default 10 s, so the call's own timeout
    // can end it first.
    return AsyncWait::wait(m_host->evaluate(call, timeout), timeout + std::chrono::seconds(1));
}

QString TerminalViewWindow::screenText()
{
    return evaluate(TerminalPageCall::function(QStringLiteral("__termScreenText"))).toString();
}

QJsonObject TerminalViewWindow::deliveryStats()
{
    const QString json = evaluate(TerminalPageCall::function(QStringLiteral("__termDeliveryStats"))).toString();
    // Without an answer the text is empty and so is the object; its numbers then read as 0.
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

void TerminalViewWindow::resetDeliveryStats(bool checksum)
{
    evaluate(TerminalPageCall::function(QStringLiteral("__termDeliveryStatsReset"),
                                        {checksum ? QStringLiteral("true") : QStringLiteral("false")}));
}

bool TerminalViewWindow::waitForStats(const std::function<bool(const QJsonObject &)> &done,
                                      std::chrono::milliseconds timeout)
{
    // The deadline is checked between polls only, so a slow page call can overrun it, and a zero
    // timeout returns false without asking `done`.
    QDeadlineTimer deadline(timeout);
    while (!deadline.hasExpired()) {
        if (done(deliveryStats()))
            return true;
        TestWait::run(50);
    }
    return false;
}

void TerminalViewWindow::dropQmlContext()
{
    delete m_qmlContext;
    m_qmlContext = nullptr;
}

QImage TerminalViewWindow::grab()
{
    return QmlRenderer::grab(&m_window);
}
