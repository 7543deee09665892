/*
 * Turns a number of open decisions into localized text by picking a singular or plural language
 * key and formatting it.
 */
#include "InboxDecisionCopy.h"

#include <Foundation/LanguageManager.h>

namespace InboxDecisionCopy {

QString countKey(qint64 count)
{
    return count == 1 ? QStringLiteral("macos.inbox_view.decision_count.one")
                      : QStringLiteral("macos.inbox_view.decision_count.other");
}

QString count(qint64 count, const LanguageManager &language)
{
    return language.format(countKey(count), {count});
}

} // namespace InboxDecisionCopy
