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

    // What came of one request: the instance answered; nothing listens there
    // (yet: an instance that is starting listens shortly); or the request
    // went through and no answer came within the bound.
    enum class Answer { Raised, Unreachable, Silent };
    // Asks the instance listening there to come forward. An instance that is
    // still starting answers once its event loop runs, so the answer may take
    // the whole of `answerWithinMs`. Plain POSIX calls: usable before any Qt
    // application exists.
    static Answer requestRaise(const QString &serverPath, int answerWithinMs = 2000);

Q_SIGNALS:
    void raiseRequested();

private:
    LocalLineServer m_server;
};
