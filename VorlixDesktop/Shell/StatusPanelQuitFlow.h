#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class StatusPoller;

// The app's Quit (the status panel's row and the tray menu's item): a running
// daemon is stopped before the app ends. When agents are active, or that
// cannot be verified, the user confirms first; a stop that fails or cannot be
// confirmed leaves the app open. The app ends on `terminateRequested`.
class StatusPanelQuitFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app owns its quit flow.")
    // True while the daemon is being stopped for quitting; the row is disabled.
    Q_PROPERTY(bool isStoppingForQuit READ isStoppingForQuit NOTIFY isStoppingForQuitChanged)
    Q_PROPERTY(bool awaitingConfirmation READ awaitingConfirmation NOTIFY awaitingConfirmationChanged)
    Q_PROPERTY(QString confirmationMessage READ confirmationMessage NOTIFY awaitingConfirmationChanged)

public:
    explicit StatusPanelQuitFlow(StatusPoller &poller, QObject *parent = nullptr);

    bool isStoppingForQuit() const { return m_isStoppingForQuit; }
    bool awaitingConfirmation() const { return m_awaitingConfirmation; }
    QString confirmationMessage() const { return m_confirmationMessage; }

    // The quit row's action.
    Q_INVOKABLE void start();
    // The confirmation's answer: stop and quit, or leave everything as it is.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

signals:
    void isStoppingForQuitChanged();
    void awaitingConfirmationChanged();
    // Ask the user (the app shows the alert and answers confirm or cancel).
    void confirmationRequested(const QString &message);
    // The app may end now.
    void terminateRequested();

private:
    void stopAndQuit();
    void setStopping(bool stopping);
    void setAwaiting(bool awaiting, const QString &message);
    void terminate();

    StatusPoller &m_poller;
    bool m_isStoppingForQuit = false;
    bool m_awaitingConfirmation = false;
    bool m_inspecting = false;
    QString m_confirmationMessage;
};
