/*
 * Derives the checklist's step states and text keys from plain inputs, without keeping state.
 * evaluate works out each step from the snapshot, not from an earlier step's result. The key
 * functions test their inputs in order of precedence, so reordering the checks changes which text
 * is shown.
 */
#include "PairFlow.h"

namespace PairFlow {

QList<PairFlowStepResult> evaluate(const PairFlowSnapshot &s)
{
    using Status = PairFlowStepStatus;
    QList<PairFlowStepResult> steps;

    // Tested first, so a claim outweighs a failure flag set in the same snapshot.
    if (s.pairingClaimed)
        steps.append({PairFlowStepID::pair, Status::done(), PairFlowReason::none});
    else if (s.pairingFailed)
        steps.append({PairFlowStepID::pair, Status::failed(PairFlowReason::qrExpired), PairFlowReason::qrExpired});
    else
        steps.append({PairFlowStepID::pair, Status::active(), PairFlowReason::none});

    // Follows the claim; the two permission fields of the snapshot are not read here.
    steps.append({PairFlowStepID::permission, s.pairingClaimed ? Status::done() : Status::pending(),
                  PairFlowReason::none});

    if (!s.daemonRunning)
        steps.append({PairFlowStepID::daemonReady, Status::active(), PairFlowReason::waitingForDaemonStart});
    else if (!s.hasTmux)
        steps.append(
            {PairFlowStepID::daemonReady, Status::failed(PairFlowReason::tmuxMissing), PairFlowReason::tmuxMissing});
    else
        steps.append({PairFlowStepID::daemonReady, Status::done(), PairFlowReason::none});

    // A known phone state wins, even false; isActivelyServing fills in while iosConnected is
    // empty.
    const bool connected = s.iosConnected.value_or(s.isActivelyServing);
    Status connection = Status::pending();
    // Without the daemon or tmux the step stays pending, even if the phone is reported as
    // connected.
    if (s.daemonRunning && s.hasTmux)
        connection = connected ? Status::done() : Status::active();
    steps.append({PairFlowStepID::connected, connection, PairFlowReason::none});
    return steps;
}

bool shouldShowFirstLaunchPairPrompt(bool alreadyShown, bool permissionOnboardingSeen, bool isPaired)
{
    return !alreadyShown && !permissionOnboardingSeen && !isPaired;
}

QString permissionDetailKey(std::optional<bool> automationGranted, std::optional<bool> accessibilityGranted)
{
    // Both must be known: automation denied with accessibility unknown still gives checking, not
    // pending.
    if (!automationGranted || !accessibilityGranted)
        return QStringLiteral("checklist.row.permission.detail.checking");
    if (!*automationGranted)
        return QStringLiteral("checklist.row.permission.detail.pending");
    return *accessibilityGranted ? QStringLiteral("checklist.row.permission.detail.granted")
                                 : QStringLiteral("checklist.row.permission.detail.automationOnly");
}

QString accessibilityDetailKey(std::optional<bool> daemonGranted, bool statusAppTrusted, bool identityMigrationNeeded)
{
    if (daemonGranted == std::optional<bool>(true))
        return QStringLiteral("checklist.row.accessibility.detail.granted");
    // Reached for an unknown daemon grant as well as a denied one.
    if (identityMigrationNeeded)
        return QStringLiteral("daemon_identity_migration.body");
    // Whether this app is trusted matters only once the daemon is known not to be.
    if (daemonGranted == std::optional<bool>(false) && statusAppTrusted)
        return QStringLiteral("checklist.row.accessibility.detail.wrongSubject");
    return QStringLiteral("checklist.row.accessibility.detail.pending");
}

} // namespace PairFlow
