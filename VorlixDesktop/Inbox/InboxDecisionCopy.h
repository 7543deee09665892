#pragma once

#include <QString>

class LanguageManager;

// The open-decision count as a text: "macos.inbox_view.decision_count.one"
// for exactly 1, ".other" for every other count, filled with the count.
namespace InboxDecisionCopy {

QString countKey(qint64 count);
QString count(qint64 count, const LanguageManager &language);

} // namespace InboxDecisionCopy
