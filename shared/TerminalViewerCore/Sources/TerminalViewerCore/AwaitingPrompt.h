#pragma once

#include "ApprovalOption.h"
#include "ApprovalSelectionStyle.h"

#include <QList>
#include <QString>

#include <optional>

// A prompt a pane waits on: an agent's awaiting marker (question and options)
// or a crew signal (its reason as the question, no options, and its kind).
struct AwaitingPrompt {
    QString id;  // lower case
    QString question;
    QList<ApprovalOption> options;
    ApprovalSelectionStyle selectionStyle = ApprovalSelectionStyle::Attention;
    std::optional<QString> crewSignalKind;

    bool operator==(const AwaitingPrompt &) const = default;
};
