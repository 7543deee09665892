/*
 * Prepares the environment for child processes, as a QProcessEnvironment or as KEY=VALUE entries.
 * Terminal variables are corrected first, and DesktopIsolation::childEnvironment then has the last
 * word.
 */
#include "TerminalEnvironment.h"

#include "DesktopIsolation.h"

#include <QSet>

namespace TerminalEnvironment {

QProcessEnvironment sanitized(const QProcessEnvironment &base)
{
    QProcessEnvironment env = base;
    for (const QString &key : colorSuppressionKeys)
        env.remove(key);
    const QString term = env.value(QStringLiteral("TERM"));
    // Only a missing, empty or "dumb" TERM is replaced; a value such as "screen" is kept.
    if (term.isEmpty() || term == QLatin1String("dumb"))
        env.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    if (env.value(QStringLiteral("COLORTERM")).isEmpty())
        env.insert(QStringLiteral("COLORTERM"), QStringLiteral("truecolor"));
    return env;
}

QStringList sanitizedArray(const QStringList &base)
{
    QStringList keys;
    QSet<QString> seen;
    QStringList withoutValue;
    QProcessEnvironment env;
    for (const QString &entry : base) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq < 0) {
            withoutValue.append(entry);
            continue;
        }
        const QString key = entry.left(eq);
        // A repeated key keeps its first position but takes its last value: A=1, B=2, A=3 gives
        // A=3, B=2.
        if (!seen.contains(key)) {
            seen.insert(key);
            keys.append(key);
        }
        env.insert(key, entry.mid(eq + 1));
    }
    const QProcessEnvironment clean = sanitized(env);
    QStringList out;
    for (const QString &key : std::as_const(keys)) {
        if (clean.contains(key))
            out.append(key + QLatin1Char('=') + clean.value(key));
    }
    // Adds the variables sanitized() introduced that the input lacked; those already seen were
    // written in the loop above.
    for (const QString &key : {QStringLiteral("TERM"), QStringLiteral("COLORTERM")}) {
        if (!seen.contains(key) && clean.contains(key))
            out.append(key + QLatin1Char('=') + clean.value(key));
    }
    // Entries without '=' cannot go through the map, so they are passed on unchanged at the end.
    out += withoutValue;
    return out;
}

QProcessEnvironment forChildProcessEnvironment()
{
    return DesktopIsolation::childEnvironment(sanitized(QProcessEnvironment::systemEnvironment()));
}

QStringList forChildProcess()
{
    return forChildProcessEnvironment().toStringList();
}

} // namespace TerminalEnvironment
