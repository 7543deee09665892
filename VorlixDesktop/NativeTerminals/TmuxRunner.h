#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

class ProcessRunner;

// One tmux command against the daemon's tmux server: the tmux the daemon
// reports, its socket arguments before every command, the sanitized child
// environment of this instance, both pipes drained and a time limit. Blocks
// the calling thread, so it runs off the GUI thread only.
class TmuxRunner {
public:
    static constexpr std::chrono::milliseconds defaultTimeLimit{std::chrono::seconds(10)};

    // `processes` must outlive the runner and its copies.
    TmuxRunner(QString binPath, QStringList socketArgs, ProcessRunner &processes,
               std::chrono::milliseconds timeLimit = defaultTimeLimit);

    const QString &binPath() const { return m_binPath; }
    const QStringList &socketArgs() const { return m_socketArgs; }

    // The command's standard output, trimmed (output that is not UTF-8 reads
    // as empty). Throws EmulatorError: tmuxFailed for a non-zero status (with
    // `args` only, never the socket arguments), launchFailed when tmux cannot
    // run or does not finish in time.
    QString run(const QStringList &args) const;

private:
    QString m_binPath;
    QStringList m_socketArgs;
    ProcessRunner *m_processes;
    std::chrono::milliseconds m_timeLimit;
};
