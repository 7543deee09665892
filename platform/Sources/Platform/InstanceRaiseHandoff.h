#pragma once

#include "LocalLineServer.h"

#include <QObject>
#include <QString>

// Lets a second start of the app bring the running instance forward instead
// of running beside it: the instance that owns a home folder listens on a
// user-only local socket named after that home; a later start sends "raise"
// there and ends once the instance has answered.
class InstanceRaiseHandoff : public QObject {
    Q_OBJECT
public:
    explicit InstanceRaiseHandoff(QString serverPath, QObject *parent = nullptr);
    ~InstanceRaiseHandoff() override;

    // "raise-<digest of the home>" in this user's private runtime folder.
    static QString serverPath(const QString &home);

    // Starts listening (replacing a socket file nobody answers on); false when it cannot.
    bool listen();
    bool isListening() const { return m_server.isListening(); }
    const QString &path() const { return m_server.serverPath(); }

    // Asks the instance listening there to come forward; true once it
    // answered. Plain POSIX calls: usable before any Qt application exists.
    static bool requestRaise(const QString &serverPath, int timeoutMs = 2000);

Q_SIGNALS:
    void raiseRequested();

private:
    LocalLineServer m_server;
};
