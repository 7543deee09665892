#pragma once

#include <QString>

#include <chrono>
#include <optional>

class ProcessRunner;

// Puts the tmux plugin manager at its path as a clone of its repository
// checked out at the pinned commit, and checks that commit is what it got. The
// clone is made beside the target and moved in only once verified, so a
// failure never leaves a partial manager behind. Blocking: run it off the GUI
// thread. Every git run has a time limit.
class TmuxPluginManagerClone {
public:
    static constexpr std::chrono::seconds cloneTimeLimit{120};
    static constexpr std::chrono::seconds stepTimeLimit{30};

    TmuxPluginManagerClone(ProcessRunner &runner, QString git, QString repository, QString commit);

    // None when the manager is in place at `target`; else why not.
    std::optional<QString> cloneInto(const QString &target) const;

private:
    ProcessRunner &m_runner;
    QString m_git;
    QString m_repository;
    QString m_commit;
};
