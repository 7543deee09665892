#pragma once

#include <PairFlowCore/PairFlowStepStatus.h>
#include <Supervision/AccountRegistrationState.h>
#include <UiKit/Tone.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

// The readiness rules of the setup pages over plain
// values: whether the daemon and tmux are up, whether the phone counts as
// connected, what the ready count is made of, when the page has settled,
// what its bottom line says, and the pairing tile's and the toolchain row's
// status and texts. Pure.
namespace SetupReadiness {

struct Facts {
    bool isRunning = false;
    bool hasTmux = false;
    bool isPaired = false;
    bool signedIn = false;
    AccountRegistrationState::Kind registration = AccountRegistrationState::Kind::idle;
    QString registrationMessage;
    bool relayPhoneConnected = false;
    std::optional<QDateTime> relayPhoneLastSeenAt;
    std::optional<bool> daemonIosConnected;
    bool isActivelyServing = false;
    bool kestrineAllInstalled = false;
    bool hasAgentBinary = false;
    bool hasAgentRoot = false;
    QDateTime now;
};

bool pipeReady(const Facts &facts);
// No word from the relay about the phone: the daemon's report, else whether
// it serves; otherwise connected and seen within the last 90 s.
bool isConnected(const Facts &facts);
bool pairingReady(const Facts &facts);
// What the pairing page waits for before it settles, each ready or not: the
// sign-in, the pairing with the phone (when paired), the daemon with tmux,
// the toolchain, an agent tool and a project folder.
QList<bool> rowReadyFlags(const Facts &facts);
int readyCount(const Facts &facts);
// Ready and (when paired) connected, and fewer than 15 ticks since the last refresh.
bool settled(const Facts &facts, int ticksSinceLastRefresh);

// A text of the string tables with its values.
struct Text {
    QString key;
    QVariantList values;
    bool operator==(const Text &) const = default;
};

// The bottom line: a spinner or a symbol with its tone, a text, and whether
// it offers Refresh. `ready` of `total` rows the page shows are done.
struct Footnote {
    bool spinner = false;
    QString symbol;
    Tone::Value tone = Tone::Muted;  // muted, warn or ok
    Text text;
    bool offersRefresh = false;
    bool operator==(const Footnote &) const = default;
};
Footnote footnote(const Facts &facts, const std::optional<QDateTime> &connectedWaitStartedAt, int ready, int total);

// What the pairing tile's action does.
enum class TileAction { none, retryRegistration, openQRDialog };
struct PairingTile {
    PairFlowStepStatus status;
    // The detail: a text of the tables, or the registration's own message.
    Text detail;
    QString detailVerbatim;
    QString actionTitleKey;  // "" for none
    TileAction action = TileAction::none;
    bool operator==(const PairingTile &) const = default;
};
PairingTile pairingTile(const Facts &facts);

struct ToolchainRow {
    PairFlowStepStatus status;
    Text detail;
    bool operator==(const ToolchainRow &) const = default;
};
// `confirming`: the installer waits for the user; counts over tmux,
// Starship, fish and Ghostty.
ToolchainRow toolchainRow(bool confirming, bool allInstalled, bool packageManagerMissing, int installedCount);

} // namespace SetupReadiness
