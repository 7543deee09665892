/*
 * Judges from one snapshot of facts how far setup has come, and picks the texts, symbols and
 * actions that tell the user. The functions keep no state and read the time from `facts.now`, so
 * equal input gives equal output. `pipeReady` and `isConnected` are the base tests; the row flags,
 * the footnote and the pairing tile build on them.
 */
#include "SetupReadiness.h"

namespace SetupReadiness {

bool pipeReady(const Facts &facts)
{
    return facts.isRunning && facts.hasTmux;
}

bool isConnected(const Facts &facts)
{
    // With no word from the relay, the daemon's own report decides, and `isActivelyServing` stands
    // in only when that report is absent. A report of false is kept as false.
    if (!facts.relayPhoneLastSeenAt && !facts.relayPhoneConnected)
        return facts.daemonIosConnected.value_or(facts.isActivelyServing);
    // Once the relay has said anything, both its flag and a recent sighting are needed: 90 s ago
    // still counts, 91 s does not, and a connected flag without a time is not enough.
    return facts.relayPhoneConnected && facts.relayPhoneLastSeenAt
        && facts.relayPhoneLastSeenAt->secsTo(facts.now) <= 90;
}

bool pairingReady(const Facts &facts)
{
    return facts.isPaired && facts.registration != AccountRegistrationState::Kind::revoked && isConnected(facts);
}

QList<bool> rowReadyFlags(const Facts &facts)
{
    QList<bool> flags{facts.signedIn};
    // The pairing row exists only once paired, so there are 5 flags before pairing and 6 after.
    // Totals must come from this list's size, not from a constant.
    if (facts.isPaired)
        flags.append(pairingReady(facts));
    flags << pipeReady(facts) << facts.kestrineAllInstalled << facts.hasAgentBinary << facts.hasAgentRoot;
    return flags;
}

int readyCount(const Facts &facts)
{
    int count = 0;
    for (bool ready : rowReadyFlags(facts))
        count += ready ? 1 : 0;
    return count;
}

bool settled(const Facts &facts, int ticksSinceLastRefresh)
{
    // The counts match only when every flag is true. The tick limit applies on top: with all flags
    // true, 14 ticks still settle and 15 do not.
    return pipeReady(facts) && readyCount(facts) == rowReadyFlags(facts).size()
        && (!facts.isPaired || isConnected(facts)) && ticksSinceLastRefresh < 15;
}

Footnote footnote(const Facts &facts, const std::optional<QDateTime> &connectedWaitStartedAt, int ready, int total)
{
    // The first unmet need wins, in the order daemon, tmux, phone, remaining rows, so later
    // problems stay hidden until the earlier ones are solved.
    if (!facts.isRunning)
        return {true, {}, Tone::Muted, {QStringLiteral("checklist.row.daemon.detail.starting"), {}}, false};
    if (!pipeReady(facts))
        return {true, {}, Tone::Muted, {QStringLiteral("checklist.row.tmux.detail.needed"), {}}, false};
    if (!isConnected(facts)) {
        // Comes before the timeout test, so a phone that has been seen before shows its last-seen
        // time and not the warning, however long the wait.
        if (facts.relayPhoneLastSeenAt)
            return {false, QStringLiteral("iphone.slash"), Tone::Muted,
                    {QStringLiteral("macos.setup.phone_last_seen"), {*facts.relayPhoneLastSeenAt}}, false};
        // The warning starts at 20 s inclusive. Without a start time the plain waiting text below
        // is used.
        if (connectedWaitStartedAt && connectedWaitStartedAt->secsTo(facts.now) >= 20)
            return {false, QStringLiteral("exclamationmark.triangle.fill"), Tone::Warn,
                    {QStringLiteral("checklist.row.connected.detail.timedOut"), {}}, true};
        return {true, {}, Tone::Muted, {QStringLiteral("checklist.row.connected.detail.waiting"), {}}, false};
    }
    if (ready >= total)
        return {false, QStringLiteral("checkmark.circle.fill"), Tone::Ok,
                {QStringLiteral("setup.footnote.ready"), {}}, false};
    // The text carries the number of rows left: `ready` 4 of `total` 6 gives 2. Both numbers are
    // the caller's and are not checked against the facts.
    return {false, QStringLiteral("circle.dashed"), Tone::Muted,
            {QStringLiteral("setup.footnote.remaining"), {total - ready}}, false};
}

PairingTile pairingTile(const Facts &facts)
{
    using K = AccountRegistrationState::Kind;
    PairingTile tile;
    // These registration kinds settle the tile by themselves and return before pairing or the
    // phone is looked at, so a revoked computer shows as failed even while `isPaired` is true.
    // Only `idle` and `active` go on.
    switch (facts.registration) {
    case K::failed:
        tile.status = PairFlowStepStatus::failed(PairFlowReason::none);
        // The registration's own message is shown as it is, where the other cases give a text key.
        tile.detailVerbatim = facts.registrationMessage;
        tile.actionTitleKey = QStringLiteral("setup.qr.auto.retry");
        tile.action = TileAction::retryRegistration;
        return tile;
    case K::replaceNeeded:
        tile.status = PairFlowStepStatus::failed(PairFlowReason::none);
        tile.detail = {QStringLiteral("setup.macRecovery.question"), {}};
        return tile;
    case K::registering:
        tile.status = PairFlowStepStatus::active();
        tile.detail = {QStringLiteral("setup.qr.auto.registering"), {}};
        return tile;
    case K::revoked:
        tile.status = PairFlowStepStatus::failed(PairFlowReason::none);
        tile.detail = {QStringLiteral("setup.qr.auto.revoked"), {}};
        tile.actionTitleKey = QStringLiteral("setup.qr.auto.reenable");
        tile.action = TileAction::retryRegistration;
        return tile;
    case K::idle:
    case K::active:
        break;
    }
    const bool connected = isConnected(facts);
    // Unpaired is tested first, so a connected phone cannot make an unpaired tile done.
    tile.status = !facts.isPaired ? PairFlowStepStatus::pending()
                  : connected     ? PairFlowStepStatus::done()
                                  : PairFlowStepStatus::waiting();
    if (!facts.isPaired)
        tile.detail = {facts.signedIn ? QStringLiteral("setup.qr.auto.signInRegistering")
                                      : QStringLiteral("setup.qr.unpaired.detail"),
                       {}};
    else if (connected)
        tile.detail = {QStringLiteral("setup.qr.paired.detail.connected"), {}};
    else if (!facts.relayPhoneLastSeenAt)
        tile.detail = {QStringLiteral("setup.qr.paired.detail.notConnected"), {}};
    else
        tile.detail = {QStringLiteral("setup.qr.paired.detail.lastSeen"), {*facts.relayPhoneLastSeenAt}};
    // The QR dialog is offered only when signed out; signed in, the tile leaves this switch and
    // its details without an action.
    if (!facts.signedIn) {
        tile.actionTitleKey = facts.isPaired ? QStringLiteral("setup.qr.expandTitle.paired")
                                             : QStringLiteral("setup.qr.expandTitle.unpaired");
        tile.action = TileAction::openQRDialog;
    }
    return tile;
}

ToolchainRow toolchainRow(bool confirming, bool allInstalled, bool packageManagerMissing, int installedCount)
{
    const Text installed{QStringLiteral("setup.kestrine.row.installed"), {}};
    const Text noPackageManager{QStringLiteral("setup.kestrine.row.no_package_manager"), {}};
    // A complete installation is done even without a package manager; only the text mentions that
    // it is missing.
    if (confirming && allInstalled)
        return {PairFlowStepStatus::done(), packageManagerMissing ? noPackageManager : installed};
    // A missing package manager counts as a failure only while confirming. Otherwise it is
    // ignored, and 2 installed tools give an active row with the numbers 2 and 4.
    if (confirming && packageManagerMissing)
        return {PairFlowStepStatus::failed(PairFlowReason::tmuxMissing), noPackageManager};
    if (allInstalled)
        return {PairFlowStepStatus::done(), installed};
    return {PairFlowStepStatus::active(), {QStringLiteral("setup.kestrine.row.count"), {installedCount, 4}}};
}

} // namespace SetupReadiness
