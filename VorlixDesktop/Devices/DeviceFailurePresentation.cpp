/*
 * Turns a resolved relay failure into what a section shows. A code means a rule explained the
 * failure, so the resolved message stands alone and detail stays empty. Without a code the message
 * is a general sentence, and the failure's own text goes into detail.
 */
#include "DeviceFailurePresentation.h"

#include <Foundation/LanguageManager.h>

DeviceFailurePresentation DeviceFailurePresentation::from(const ActionableFailure &resolved, const RelayFailure &failure)
{
    DeviceFailurePresentation p;
    p.actionTitle = resolved.actionTitle;
    p.isRetry = resolved.isRetry;
    p.isRemedy = resolved.isRemedy;
    p.code = resolved.code;
    if (!resolved.code.isEmpty()) {
        const bool daemonToken = resolved.code == QLatin1String("unknown_daemon_token")
            || resolved.code == QLatin1String("daemon_token_required");
        p.icon = daemonToken ? QStringLiteral("desktopcomputer.trianglebadge.exclamationmark")
                             : QStringLiteral("person.crop.circle.badge.exclamationmark");
        p.message = resolved.message;
        return p;
    }
    p.icon = QStringLiteral("wifi.exclamationmark");
    p.message = LanguageManager::text(QStringLiteral("macos.device_approval_view.couldnt_refresh"));
    p.detail = failure.text();
    return p;
}
