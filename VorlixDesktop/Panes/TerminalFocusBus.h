#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The app-wide channel through which any page asks the Live Terminal surface
// to show a pane. A request sets the pane and counts the token up, so a second
// request for the same pane is acted on again; the surface takes the request
// (which clears it) and selects the pane without remembering it. The app's
// composition root owns the one instance and shows the Live Terminal surface
// on `focusRequested`. Main thread only.
class TerminalFocusBus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app owns the one focus bus")
    // The pane to show, "" when none is waiting.
    Q_PROPERTY(QString requestedPaneId READ requestedPaneIdText NOTIFY requestedPaneIdChanged)
    // Counts every request; never reset.
    Q_PROPERTY(int token READ token NOTIFY tokenChanged)
public:
    explicit TerminalFocusBus(QObject *parent = nullptr) : QObject(parent) {}

    const QString &requestedPaneIdText() const { return m_requestedPaneId; }
    bool hasRequest() const { return !m_requestedPaneId.isEmpty(); }
    int token() const { return m_token; }

    // Asks for a pane to be shown; an empty id asks for nothing.
    Q_INVOKABLE void request(const QString &paneId);
    // The waiting request, cleared; "" when none.
    Q_INVOKABLE QString takeRequest();

Q_SIGNALS:
    void requestedPaneIdChanged();
    void tokenChanged();
    // After every request: the main window should show the Live Terminal surface.
    void focusRequested(const QString &paneId);

private:
    QString m_requestedPaneId;
    int m_token = 0;
};
