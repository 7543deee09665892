#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <functional>

// The handles through which a terminal surface reaches the view it built:
// the view's web view, the retry of the attach and the insertion of a file
// path as pasted text. The surface makes one with nothing set; the view
// fills it when it makes its web view. GUI thread only.
class MacRealTerminalActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *webView READ webView NOTIFY webViewChanged)
public:
    explicit MacRealTerminalActions(QObject *parent = nullptr) : QObject(parent) {}

    QObject *webView() const { return m_webView.data(); }
    void setWebView(QObject *webView)
    {
        if (m_webView == webView)
            return;
        m_webView = webView;
        Q_EMIT webViewChanged();
    }
    void setRetryAttach(std::function<void()> retry) { m_retryAttach = std::move(retry); }
    void setInsertAttachmentPath(std::function<bool(const QString &)> insert) { m_insertAttachmentPath = std::move(insert); }

    // Reopens the session; nothing before the view set it.
    Q_INVOKABLE void retryAttach()
    {
        if (m_retryAttach)
            m_retryAttach();
    }
    // Whether the path went to the pane as pasted text; false before the view set it.
    Q_INVOKABLE bool insertAttachmentPath(const QString &path)
    {
        return m_insertAttachmentPath && m_insertAttachmentPath(path);
    }

Q_SIGNALS:
    void webViewChanged();

private:
    QPointer<QObject> m_webView;
    std::function<void()> m_retryAttach;
    std::function<bool(const QString &)> m_insertAttachmentPath;
};
