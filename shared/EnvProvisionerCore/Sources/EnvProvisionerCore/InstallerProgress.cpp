/*
 * Turns installer output, arriving in arbitrary chunks, into log lines and step marks. Each
 * completed line passes through takeLine(), which logs it and lets updateStepStatus() look for
 * step words. Marks are only ever added until reset() replaces the list.
 */
#include "InstallerProgress.h"

InstallerProgress::InstallerProgress() : m_steps(defaultSteps()) {}

QList<StepStatus> InstallerProgress::defaultSteps()
{
    return {{QStringLiteral("tmux"), QStringLiteral("setup.kestrine.step.tmux"), false},
            {QStringLiteral("starship"), QStringLiteral("setup.kestrine.step.starship"), false},
            {QStringLiteral("fish"), QStringLiteral("setup.kestrine.step.fish"), false},
            {QStringLiteral("ghostty"), QStringLiteral("setup.kestrine.step.ghostty"), false},
            {QStringLiteral("done"), QStringLiteral("setup.kestrine.step.done"), false}};
}

void InstallerProgress::reset()
{
    m_steps = defaultSteps();
    m_log.clear();
    m_partial.clear();
}

void InstallerProgress::appendOutput(const QString &text)
{
    // With "ab" held back, "c\nde" gives the line "abc" and holds "de". Text ending in a newline
    // leaves an empty rest.
    QStringList pieces = (m_partial + text).split(QLatin1Char('\n'));
    m_partial = pieces.takeLast();
    for (QString &piece : pieces)
        takeLine(std::move(piece));
    trimLog();
}

void InstallerProgress::finish()
{
    if (m_partial.isEmpty())
        return;
    // The exchange empties the partial line, so a second finish() adds nothing.
    takeLine(std::exchange(m_partial, QString()));
    trimLog();
}

void InstallerProgress::takeLine(QString line)
{
    // Removes what a CRLF ending leaves after the split at the newline.
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    if (!line.isEmpty())
        m_log.append(line);
    updateStepStatus(m_steps, line);
}

void InstallerProgress::trimLog()
{
    // Drops the oldest lines: 405 entries lose the first 5.
    if (m_log.size() > maxLogLines)
        m_log.erase(m_log.begin(), m_log.begin() + (m_log.size() - maxLogLines));
}

void InstallerProgress::markAllDone()
{
    for (StepStatus &step : m_steps)
        step.done = true;
}

// The named step itself stays open, since its announcement means it is starting.
void InstallerProgress::markDoneUpTo(QList<StepStatus> &steps, const QString &id)
{
    for (StepStatus &step : steps) {
        if (step.id == id)
            return;
        step.done = true;
    }
}

void InstallerProgress::updateStepStatus(QList<StepStatus> &steps, const QString &line)
{
    const QString lower = line.toLower();
    const auto has = [&lower](const char *word) { return lower.contains(QLatin1String(word)); };
    const auto allDone = [&steps] {
        for (StepStatus &step : steps)
            step.done = true;
    };
    // "Step 3: fish" marks tmux and starship. When a line names several steps, the first test that
    // fits decides. A step line with no known word changes nothing.
    if (has("step")) {
        if (has("tmux"))
            markDoneUpTo(steps, QStringLiteral("tmux"));
        else if (has("starship") || has("font"))
            markDoneUpTo(steps, QStringLiteral("starship"));
        else if (has("fish"))
            markDoneUpTo(steps, QStringLiteral("fish"));
        else if (has("ghostty"))
            markDoneUpTo(steps, QStringLiteral("ghostty"));
        else if (has("kestrine-start") || has("done"))
            allDone();
        return;
    }
    // Outside step lines "done" counts only together with the check mark U+2705, so ordinary
    // output containing the word does not complete the list.
    if (has("done") && lower.contains(QChar(0x2705)))
        allDone();
}
