#include "ActivityLoadClassifier.h"

#include "ActivitySummary.h"

#include <Foundation/LanguageManager.h>

namespace ActivityLoadClassifier {

ActivityLoadPhase classify(int32_t exitCode, const QByteArray &standardOutput, const QString &standardError)
{
    using Kind = ActivityLoadPhase::Kind;
    if (exitCode == 0) {
        if (ActivitySummary::decode(standardOutput))
            return ActivityLoadPhase::of(Kind::Loaded);
        return ActivityLoadPhase::error(LanguageManager::text(QStringLiteral("taskboard.activity.unreadable")));
    }
    if (standardError.contains(QLatin1String("Unknown command"))
        || standardError.contains(QLatin1String("Unknown activity subcommand")))
        return ActivityLoadPhase::of(Kind::CommandUnavailable);
    const QString trimmed = standardError.trimmed();
    if (!trimmed.isEmpty())
        return ActivityLoadPhase::error(trimmed);
    return ActivityLoadPhase::error(
        LanguageManager::text(QStringLiteral("taskboard.activity.command_failed"), {QString::number(exitCode)}));
}

} // namespace ActivityLoadClassifier
