/*
 * Holds the selection and naming rules as functions without state. pickerOptions() makes sure the
 * source in use is listed, recommendedSource() picks one entry from such a list, and label() gives
 * the text to show for it.
 */
#include "TmuxSourcePicker.h"

#include <Foundation/LanguageManager.h>

namespace TmuxSourcePicker {

QList<TmuxSourceCandidate> pickerOptions(const QList<TmuxSourceCandidate> &candidates, const QString &currentSource)
{
    QList<TmuxSourceCandidate> options = candidates;
    for (const TmuxSourceCandidate &candidate : candidates) {
        if (candidate.source == currentSource)
            return options;
    }
    options.append({currentSource, 0});
    return options;
}

std::optional<QString> recommendedSource(const QList<TmuxSourceCandidate> &among)
{
    if (among.isEmpty())
        return std::nullopt;
    const TmuxSourceCandidate *best = &among.first();
    for (const TmuxSourceCandidate &candidate : among) {
        // Strictly greater keeps the earliest among equals: counts of 2, 5 and 5 pick the second
        // entry.
        if (candidate.sessionCount > best->sessionCount)
            best = &candidate;
    }
    if (best->sessionCount > 0)
        return best->source;
    // Reached only when no candidate has a session, so the counts cannot decide.
    for (const TmuxSourceCandidate &candidate : among) {
        if (candidate.source == QLatin1String("vorlix"))
            return candidate.source;
    }
    return best->source;
}

QString label(const QString &source)
{
    if (source == QLatin1String("vorlix"))
        return LanguageManager::text(QStringLiteral("setup.tmux_source.vorlix"));
    if (source == QLatin1String("default"))
        return LanguageManager::text(QStringLiteral("setup.tmux_source.default"));
    // Cuts off the six characters of the prefix: "named:work" shows as "work".
    if (source.startsWith(QLatin1String("named:")))
        return source.mid(6);
    return source;
}

} // namespace TmuxSourcePicker
