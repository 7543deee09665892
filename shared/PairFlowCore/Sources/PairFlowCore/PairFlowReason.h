#pragma once

// Why a checklist step is where it is.
enum class PairFlowReason {
    none,
    checkingPermission,
    qrExpired,
    pairingError,
    waitingForDaemonStart,
    tmuxMissing,
    agentBinaryMissing,
    waitingForAgentToRun,
};
