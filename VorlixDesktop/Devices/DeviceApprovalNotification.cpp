/*
 * Builds the notification for one pending request from its fields and the current language, and
 * leaves posting it to the caller.
 */
#include "DeviceApprovalNotification.h"

#include "DeviceRowText.h"

#include <Foundation/LanguageManager.h>
#include <UiKit/OutsideName.h>

namespace DeviceApprovalNotification {

SystemNotification forRequest(const DeviceApprovalPendingRequest &request)
{
    // One flag picks the title and sets timeSensitive below, so the warning wording and the
    // urgency go together.
    const bool urgent = devicePriorStatusIsUrgent(request.priorStatus);
    SystemNotification n;
    n.identifier = request.requestId;
    n.category = QString::fromLatin1(category);
    n.title = urgent ? LanguageManager::text(QStringLiteral("macos.device_approval_notification.title_denied_before"))
                     : LanguageManager::text(QStringLiteral("macos.device_approval_notification.title"));
    n.subtitle = DeviceRowText::locationLine(request);
    // The separator stands between platform, name and code; the code's label and the fingerprint
    // are joined by a plain space and read as one part.
    n.body = DeviceRowText::platformName(request.platform) + DeviceRowText::separator() + OutsideName::display(request.deviceName)
        + DeviceRowText::separator() + LanguageManager::text(QStringLiteral("macos.device_approval_notification.code"))
        + QLatin1Char(' ') + request.fingerprint;
    // The ids are fixed constants and only the labels are translated, so a pressed button can be
    // recognised in any language.
    n.actions = {{QString::fromLatin1(approveAction),
                  LanguageManager::text(QStringLiteral("macos.device_approval_notification.approve"))},
                 {QString::fromLatin1(denyAction),
                  LanguageManager::text(QStringLiteral("macos.device_approval_notification.deny"))}};
    n.timeSensitive = urgent;
    return n;
}

} // namespace DeviceApprovalNotification
