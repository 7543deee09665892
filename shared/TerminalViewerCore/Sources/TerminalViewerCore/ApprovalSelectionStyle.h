#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// How an awaiting prompt is answered. The raw values are the marker's "style"
// field, exact and case-sensitive.
enum class ApprovalSelectionStyle { Numbered, YesNo, MenuArrow, FreeTextPrompt, FreeTextOptions, CrewSignal, Attention };

namespace ApprovalSelectionStyles {

// None for any text that is not exactly one of the raw values.
std::optional<ApprovalSelectionStyle> fromRaw(QStringView raw);
QString rawValue(ApprovalSelectionStyle style);
// Whether the prompt's options are offered as choices.
bool hasChoices(ApprovalSelectionStyle style);

} // namespace ApprovalSelectionStyles
