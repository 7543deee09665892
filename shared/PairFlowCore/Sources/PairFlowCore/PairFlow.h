#pragma once

#include "PairFlowSnapshot.h"
#include "PairFlowStepResult.h"

#include <QList>
#include <QString>

#include <optional>

// The pairing checklist's steps and the keys that explain its permission rows.
namespace PairFlow {

// Always four results: pair, permission, daemonReady, connected.
QList<PairFlowStepResult> evaluate(const PairFlowSnapshot &snapshot);

bool shouldShowFirstLaunchPairPrompt(bool alreadyShown, bool permissionOnboardingSeen, bool isPaired);

QString permissionDetailKey(std::optional<bool> automationGranted, std::optional<bool> accessibilityGranted);

QString accessibilityDetailKey(std::optional<bool> daemonGranted, bool statusAppTrusted,
                               bool identityMigrationNeeded);

} // namespace PairFlow
