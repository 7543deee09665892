#pragma once

#include "TmuxClient.h"

#include <QMutex>
#include <QString>

#include <optional>
#include <vector>

class ProcessRunner;

// Which tmux server the daemon mirrors: its own private server ("vorlix"),
// the user's default server ("default") or another server of the user's
// ("named:NAME"), the last two by their sockets in the user's tmux socket
// folder, found as tmux finds it ($TMUX_TMPDIR, else /tmp, then "tmux-UID").
// A server of the user's is read only while its socket is theirs: a socket,
// not a link, owned by the user, in a folder of the user's that nobody else
// may enter or write to (as tmux itself requires); one that stops being so is
// dropped for the daemon's own. The choice is kept in a file, so it outlives
// a restart; a chosen server that stops running is read again once it runs.
// Thread-safe.
class TmuxSource {
public:
    static inline const QString ownValue = QStringLiteral("vorlix");

    struct Candidate {
        QString value;
        QString label;
        int sessionCount = 0;
    };
    // What a switch did: `ok` false (with `error`) for a value that names no
    // server; else `current` is what is mirrored now, and `fellBack` says the
    // chosen server did not run or was not the user's, so the own one is.
    struct Choice {
        bool ok = false;
        QString current;
        bool fellBack = false;
        QString error;
    };

    TmuxSource(QString tmuxBinary, QString ownSocket, QString choiceFile, ProcessRunner &runner);

    // The user's tmux socket folder ("<TMUX_TMPDIR or /tmp>/tmux-UID").
    static QString socketFolder();
    // The socket a value names; none for a value that names no server of the user's.
    static std::optional<QString> socketOf(const QString &value);
    // Why the socket at `path` may not be read (empty when it may). A socket
    // or folder that is not there has no problem: no server runs on it.
    static QString socketProblem(const QString &path);

    QString current() const;
    // The server mirrored now.
    TmuxClient client();
    // The daemon's own server, then the user's default server and their other
    // servers by socket name: each that runs, with its session count.
    std::vector<Candidate> candidates() const;
    Choice choose(const QString &value);

private:
    TmuxClient clientFor(const QString &socket) const;
    // Sets and keeps the choice; the caller holds the lock.
    void hold(const QString &value);

    QString m_binary;
    QString m_ownSocket;
    QString m_choiceFile;
    ProcessRunner &m_runner;
    mutable QMutex m_mutex;
    QString m_current;
};
