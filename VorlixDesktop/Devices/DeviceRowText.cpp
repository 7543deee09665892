/*
 * Builds the texts of the device rows and the outcomes of decisions from relay data and the
 * current time. The functions keep no state of their own, so a caller gets newly worded text by
 * calling again after a language change. Parts with no value are left out before joining, so no
 * separator is left dangling.
 */
#include "DeviceRowText.h"

#include <Foundation/LanguageManager.h>
#include <Foundation/RelativeTimeText.h>

#include <limits>

namespace DeviceRowText {

QString separator()
{
    return QStringLiteral(" \u00B7 ");
}

QString platformName(const DevicePlatform &platform)
{
    const QString &raw = platform.rawValue;
    // The comparison is exact and case-sensitive: "ios" gets the translated name, while "iOS"
    // falls through to displayName().
    if (raw == QLatin1String("ios"))
        return LanguageManager::text(QStringLiteral("macos.device_platform.ios"));
    if (raw == QLatin1String("android"))
        return LanguageManager::text(QStringLiteral("macos.device_platform.android"));
    if (raw == QLatin1String("macos"))
        return LanguageManager::text(QStringLiteral("macos.device_platform.macos"));
    if (raw == QLatin1String("windows"))
        return LanguageManager::text(QStringLiteral("macos.device_platform.windows"));
    if (raw == QLatin1String("web"))
        return LanguageManager::text(QStringLiteral("macos.device_platform.web"));
    if (raw.isEmpty())
        return LanguageManager::text(QStringLiteral("macos.device_platform.unknown"));
    return platform.displayName();
}

QString locationLine(const DeviceApprovalPendingRequest &request)
{
    if (request.ipLocation.isEmpty())
        return request.ip;
    return request.ipLocation + separator() + request.ip;
}

std::optional<int> askedCount(int64_t requestCount)
{
    // Worked values: 1 gives none, 2 gives 2, and 3000000000 is cut to 2147483647 before the cast,
    // which would otherwise not keep the value.
    if (requestCount < 2)
        return std::nullopt;
    constexpr int64_t most = std::numeric_limits<int>::max();
    return int(requestCount > most ? most : requestCount);
}

QString askedLine(int64_t requestCount)
{
    const std::optional<int> count = askedCount(requestCount);
    return count ? LanguageManager::text(QStringLiteral("macos.device.asked_times"), {*count}) : QString();
}

ActionOutcome decisionOutcome(DeviceApprovalActionResult::Kind kind, const RelayFailure &failure)
{
    switch (kind) {
    case DeviceApprovalActionResult::Kind::Succeeded:
        // The default outcome stands for nothing to show; storing it also replaces the line of an
        // earlier failed try.
        return {};
    case DeviceApprovalActionResult::Kind::AlreadyHandled:
        return ActionOutcome::done(QStringLiteral("macos.device_approval_view.already_handled_on_this_mac_or_another_approver"));
    case DeviceApprovalActionResult::Kind::Failed:
        return ActionOutcome::failed(failure.during(QStringLiteral("macos.device.could_not_complete")));
    }
    // Reached only for a kind without a case above; it then shows no line.
    return {};
}

ActionOutcome decidedOutcome(bool approved)
{
    return ActionOutcome::done(approved ? QStringLiteral("macos.device_approval_view.approved_still_listed")
                                        : QStringLiteral("macos.device_approval_view.denied_still_listed"));
}

QString approvedLine(const UserDevice &device, int64_t nowMs, const QLocale &timeLocale)
{
    QStringList parts{platformName(device.platform)};
    if (device.approvalScope == QStringLiteral("global"))
        parts << LanguageManager::text(QStringLiteral("macos.device_approval_view.global_approval"));
    // This tests whether a time is present, not whether it is nonzero, so a stored time of 0 would
    // still be worded.
    if (device.approvedAtMs)
        parts << LanguageManager::text(QStringLiteral("macos.device_approval_view.approved_when"),
                                       {RelativeTimeText::format(*device.approvedAtMs, nowMs, timeLocale)});
    if (device.lastSeenAtMs)
        parts << LanguageManager::text(QStringLiteral("macos.device_approval_view.last_active_when"),
                                       {RelativeTimeText::format(*device.lastSeenAtMs, nowMs, timeLocale)});
    return parts.join(separator());
}

QString failureIcon(const QString &code)
{
    if (code.isEmpty())
        return QStringLiteral("wifi.exclamationmark");
    // DeviceFailurePresentation::from picks its icon by the same two codes and the same symbols,
    // so a change here must be made there too.
    if (code == QLatin1String("unknown_daemon_token") || code == QLatin1String("daemon_token_required"))
        return QStringLiteral("desktopcomputer.trianglebadge.exclamationmark");
    return QStringLiteral("person.crop.circle.badge.exclamationmark");
}

} // namespace DeviceRowText
