#pragma once

#include "StepStatus.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the installer's output has shown so far: a rolling log of its last 400
// non-empty lines and the five-step progress list its step announcements
// drive. A chunk's trailing partial line waits for the rest (the next chunk,
// or finish()), so a line split across reads stays one line.
class InstallerProgress {
public:
    static constexpr int maxLogLines = 400;

    InstallerProgress();

    // The five steps, none done: tmux, starship, fish, ghostty, done.
    static QList<StepStatus> defaultSteps();

    const QList<StepStatus> &steps() const { return m_steps; }
    const QStringList &log() const { return m_log; }

    // Empty log, default steps, no partial line.
    void reset();
    void appendOutput(const QString &text);
    // The output ended: a partial line left over counts as a line.
    void finish();
    void markAllDone();

    // One line's effect on the steps: lower-cased and searched for plain
    // words; the first matching rule wins.
    static void updateStepStatus(QList<StepStatus> &steps, const QString &line);
    // Marks every step before the one with `id` (all of them when none has it).
    static void markDoneUpTo(QList<StepStatus> &steps, const QString &id);

private:
    void takeLine(QString line);
    void trimLog();

    QList<StepStatus> m_steps;
    QStringList m_log;
    QString m_partial;
};
