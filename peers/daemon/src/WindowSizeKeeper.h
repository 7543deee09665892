#pragma once

#include "TmuxClient.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

class ProcessRunner;

// Gives the windows of the user's own tmux servers back their "window-size"
// option. Sizing a window ("resize-window") makes tmux set the option to
// "manual", which would leave the window frozen at the app's size in the
// user's own terminal. So before the daemon first sizes a window of a server
// that is not its own, the window's own value (or that it had none) is kept,
// also in a file; when the daemon's use of the window ends (its last attach
// closes with no manual size held by the app, the app hands the width back,
// the mirrored server changes, the daemon stops, or at the next start after a
// daemon that was killed) the value is put back, unless the option no longer
// reads "manual": then the user has set it since, and theirs stays. Windows of
// the daemon's own server are left as they are. Blocking (tmux calls): use it
// from worker threads. Thread-safe.
class WindowSizeKeeper : public std::enable_shared_from_this<WindowSizeKeeper> {
public:
    WindowSizeKeeper(QString tmuxBinary, QString ownSocket, QString recordFile, ProcessRunner &runner);

    // One attach's use of its pane's window, from a worker thread as it
    // begins, and from any thread once it has ended (which may come first).
    class Use {
    public:
        explicit Use(std::shared_ptr<WindowSizeKeeper> keeper) : m_keeper(std::move(keeper)) {}
        // Keeps the option of the window of `paneId` and counts the attach.
        // False when the window must not be sized: its option could not be
        // read, or the attach has already ended.
        bool begin(const TmuxClient &tmux, const QString &paneId);
        // The attach has ended; its window is given back if it was the last use.
        void end();

    private:
        std::shared_ptr<WindowSizeKeeper> m_keeper;
        QMutex m_mutex;
        bool m_ended = false;
        std::optional<std::pair<QString, QString>> m_window;  // socket, window id
    };
    std::shared_ptr<Use> newUse() { return std::make_shared<Use>(shared_from_this()); }

    // "resize-window" with a width: keeps the option, then runs `resize` (the
    // resize-window arguments); the width is held until handed back.
    TmuxClient::Result holdWidth(const TmuxClient &tmux, const QString &paneId, const QStringList &resize);
    // "resize-window" without one: the window follows its clients again. On
    // the daemon's own server the option is unset; on the user's the kept
    // value is put back, and a window the daemon never sized keeps its own.
    TmuxClient::Result handBack(const TmuxClient &tmux, const QString &paneId);

    // The mirrored server is no longer `socket`: the windows held by the app
    // alone are given back (those of attaches as their attaches end).
    void serverLeft(const QString &socket);
    // The daemon stops: every window kept is given back.
    void releaseAll();
    // At start: gives back what a daemon that did not stop in order left in
    // the file (windows and servers that are gone are dropped), then clears it.
    void restoreLeftovers();

private:
    struct Key {
        QString socket;
        QString windowId;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed) { return qHashMulti(seed, key.socket, key.windowId); }
    struct Window {
        std::optional<QString> own;  // none: the window had no value of its own
        int attaches = 0;
        bool held = false;
    };

    bool isOwnServer(const TmuxClient &tmux) const { return tmux.socketPath() == m_ownSocket; }
    std::optional<QString> attachBegan(const TmuxClient &tmux, const QString &paneId);
    void attachEnded(const QString &socket, const QString &windowId);
    // A client of the server on `socket`, while it is still the user's own.
    std::optional<TmuxClient> clientOf(const QString &socket) const;
    // The pane's window, its entry made (and its option kept) when there is
    // none yet; the caller holds the lock.
    std::optional<Key> keep(const TmuxClient &tmux, const QString &paneId);
    // Puts the window's own value back and forgets it; the caller holds the lock.
    void giveBack(const Key &key);
    static void restore(const TmuxClient &tmux, const QString &windowId, const std::optional<QString> &own);
    void save();

    QString m_binary;
    QString m_ownSocket;
    QString m_file;
    ProcessRunner &m_runner;
    QMutex m_mutex;
    QHash<Key, Window> m_windows;
    bool m_stopped = false;
};
