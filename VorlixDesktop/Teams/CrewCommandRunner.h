#pragma once

#include "CrewRunResult.h"

#include <Foundation/RelayFailure.h>

#include <QCoroTask>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class ProcessRunner;

// The one way the agent-team manager starts a child: a script as
// `/bin/bash <script> args...` or the daemon's tool as `<tool> args...`, from
// an argument list (never a shell command line), in the agents' environment
// (sanitized, VORLIX_HOME and VORLIX_CREW_IMPL_BIN set to the home folder
// resolved at that moment, the package folders ahead on PATH, then adapted to
// the instance). Both outputs are drained by the platform's runner on a
// worker thread, and a child that outlives the time limit is stopped.
class CrewCommandRunner {
public:
    using HomeResolver = std::function<QString()>;

    // Generous: creating a team waits on tmux for every pane.
    static constexpr std::chrono::milliseconds defaultTimeLimit{120000};

    explicit CrewCommandRunner(ProcessRunner &runner, std::chrono::milliseconds timeLimit = defaultTimeLimit,
                               HomeResolver home = {});

    // `bash` (a script) wins over `launchPath` (an executable).
    QCoro::Task<CrewRunResult> run(std::optional<QString> bash, std::optional<QString> launchPath,
                                   QStringList args) const;

    // The child's whole environment for `home`, built from `base`.
    static QStringList environment(const QString &home, const QProcessEnvironment &base);
    // "<home>/bin/vorlix".
    static QString toolPath(const QString &home);
    QString home() const;

    // The text's first line with its tabs and spaces trimmed; none when the
    // first non-empty piece is blank (later pieces are not looked at).
    static std::optional<QString> firstLine(const QString &text);
    // The failure a failed run shows: the first line of its error output,
    // else of its output (explained by the relay error rules when one
    // matches), else the sentence `fallbackKey` names; worded when shown.
    static RelayFailure shortFailure(const CrewRunResult &result, const QString &fallbackKey);

private:
    ProcessRunner &m_runner;
    std::chrono::milliseconds m_timeLimit;
    HomeResolver m_home;
};
