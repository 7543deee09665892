#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AccountSession;
class ActivityStore;
class MacTaskBoardStore;
class ProcessRunner;
class QJSEngine;
class QQmlEngine;
class RelaySettings;

// What the board and Activity pages need from the app: a store of their own
// (the board's on the relay chosen now, with the stored account token, and
// this computer's daemon for its pane roster, following every change of the
// account signed in; Activity's over the daemon's tool), and the way to this
// computer's panes. Pane requests leave as
// signals; the composition root hands them to the Live Terminal's focus bus
// and the native panel managers.
class TaskBoardPages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    TaskBoardPages(RelaySettings &relaySettings, ProcessRunner &processRunner, AccountSession &accountSession,
                   QObject *parent = nullptr);
    static TaskBoardPages *create(QQmlEngine *engine, QJSEngine *);

    // A store for `owner` (the page); it goes with the page.
    Q_INVOKABLE MacTaskBoardStore *createBoardStore(QObject *owner) const;
    Q_INVOKABLE ActivityStore *createActivityStore(QObject *owner) const;

    // A card's working pane: shown in the Live Terminal, co-driven in a
    // native panel, or mirrored in a floating panel that leaves it running.
    Q_INVOKABLE void focusPane(const QString &paneId);
    Q_INVOKABLE void attachTerminal(const QString &paneId, const QString &title);
    Q_INVOKABLE void mirrorTerminal(const QString &paneId, const QString &title);

Q_SIGNALS:
    void paneFocusRequested(const QString &paneId);
    void terminalAttachRequested(const QString &paneId, const QString &title);
    void terminalMirrorRequested(const QString &paneId, const QString &title);

private:
    RelaySettings &m_relaySettings;
    ProcessRunner &m_processRunner;
    AccountSession &m_accountSession;
};
