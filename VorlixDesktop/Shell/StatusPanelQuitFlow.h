#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <Supervision/StatusPoller.h>

#include <functional>

// The status panel's Quit: a running daemon is stopped before the app ends.
// When agents are active, or that cannot be verified, the user confirms
// first; a stop that fails or cannot be confirmed leaves the app open.
class StatusPanelQuitFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *poller READ pollerObject WRITE setPollerObject NOTIFY pollerChanged)
    // True while the daemon is being stopped for quitting; the row is disabled.
    Q_PROPERTY(bool isStoppingForQuit READ isStoppingForQuit NOTIFY isStoppingForQuitChanged)
    Q_PROPERTY(bool awaitingConfirmation READ awaitingConfirmation NOTIFY awaitingConfirmationChanged)
    Q_PROPERTY(QString confirmationMessage READ confirmationMessage NOTIFY awaitingConfirmationChanged)

public:
    explicit StatusPanelQuitFlow(QObject *parent = nullptr);

    StatusPoller *poller() const { return m_poller; }
    void setPoller(StatusPoller *poller);
    // From QML: anything that is not the app's poller counts as none.
    QObject *pollerObject() const { return m_poller; }
    void setPollerObject(QObject *poller) { setPoller(qobject_cast<StatusPoller *>(poller)); }
    bool isStoppingForQuit() const { return m_isStoppingForQuit; }
    bool awaitingConfirmation() const { return m_awaitingConfirmation; }
    QString confirmationMessage() const { return m_confirmationMessage; }

    // Ends the app; QCoreApplication::quit unless replaced (tests).
    void setTerminate(std::function<void()> terminate) { m_terminate = std::move(terminate); }

    // The quit row's action.
    Q_INVOKABLE void start();
    // The confirmation's answer: stop and quit, or leave everything as it is.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

signals:
    void pollerChanged();
    void isStoppingForQuitChanged();
    void awaitingConfirmationChanged();
    // Ask the user (the panel shows the alert).
    void confirmationRequested(const QString &message);

private:
    void stopAndQuit();
    void setStopping(bool stopping);
    void setAwaiting(bool awaiting, const QString &message);
    void terminate();

    QPointer<StatusPoller> m_poller;
    bool m_isStoppingForQuit = false;
    bool m_awaitingConfirmation = false;
    bool m_inspecting = false;
    QString m_confirmationMessage;
    std::function<void()> m_terminate;
};
