#pragma once

#include <LiveTerminal/TerminalPageCall.h>
#include <LiveTerminal/TerminalPageHost.h>
#include <Platform/InMemoryUrlOpener.h>

#include <QImage>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>

#include <chrono>
#include <memory>

class QQuickItem;

// One TerminalWebView with its host in an offscreen window, over the colour of
// the terminal canvas: the fixture of the web view tests and of the page
// benchmark. The web engine must have been initialised.
class TerminalViewWindow {
public:
    explicit TerminalViewWindow(const QString &paneId = QStringLiteral("%1"), QSize size = QSize(900, 560),
                                TerminalPageHost::Transport transport = TerminalPageHost::Transport::Stream);
    ~TerminalViewWindow();

    // Waits until the page has reported it started; false (see error()) otherwise.
    bool waitForPage(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    QString error() const { return m_error; }

    TerminalPageHost &host() { return *m_host; }
    TerminalFrameDelivery &delivery() { return m_host->delivery(); }
    InMemoryUrlOpener &opener() { return m_opener; }
    QQuickWindow &window() { return m_window; }
    QQuickItem *webView() const;
    QString pageContext() const { return m_context; }

    // The value of one page call (invalid when there is none).
    QVariant evaluate(const TerminalPageCall &call, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    QString screenText();
    // {bytes, fnv, parsed, backlog} of the page since the last reset.
    QJsonObject deliveryStats();
    void resetDeliveryStats(bool checksum);
    // Waits until `done` holds of the page's delivery statistics.
    bool waitForStats(const std::function<bool(const QJsonObject &)> &done, std::chrono::milliseconds timeout);

    QImage grab();

    // Ends the QML context the view was made in while the view itself stays,
    // as a Loader does when it lets its item go (the item is deleted later).
    void dropQmlContext();

private:
    InMemoryUrlOpener m_opener;
    std::unique_ptr<TerminalPageHost> m_host;
    QQmlEngine m_engine;
    QQmlContext *m_qmlContext = nullptr;
    QQuickWindow m_window;
    std::unique_ptr<QObject> m_root;
    QString m_error;
    QString m_context;
    bool m_ready = false;
};
