/*
 * Sorts a finished tool run into a load state, checking the exit code first, then known error
 * phrases, then any error text. Exit 0 alone is not enough: the output must also decode.
 */
#include "ActivityLoadClassifier.h"

#include "ActivitySummary.h"

namespace ActivityLoadClassifier {

LoadState classify(int32_t exitCode, const QByteArray &standardOutput, const QString &standardError)
{
    if (exitCode == 0) {
        if (ActivitySummary::decode(standardOutput))
            return LoadState::loaded();
        return LoadState::failed(QStringLiteral("taskboard.activity.unreadable"));
    }
    // Tested before the general case, which would otherwise show these phrases as plain failures.
    if (standardError.contains(QLatin1String("Unknown command"))
        || standardError.contains(QLatin1String("Unknown activity subcommand")))
        return LoadState::unavailable(QLatin1String(commandUnavailableKey));
    const QString trimmed = standardError.trimmed();
    if (!trimmed.isEmpty())
        return LoadState::failedSaying(trimmed);
    return LoadState::failed(QStringLiteral("taskboard.activity.command_failed"), {QString::number(exitCode)});
}

} // namespace ActivityLoadClassifier
