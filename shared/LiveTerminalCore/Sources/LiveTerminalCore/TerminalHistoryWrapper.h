#pragma once

#include <RelayClientCore/ConversationTurn.h>

#include <QList>
#include <QString>
#include <QStringList>

// Renders an agent's conversation turns as terminal text, for an older-history
// page made from the relay's record of the conversation: a header line per
// turn, each block's text wrapped at the terminal's width (code fences,
// tables and box drawing pass unchanged), lines joined with "\r\n".
namespace TerminalHistoryWrapper {

extern const QString boxDrawingChars;

QString render(const QList<ConversationTurn> &turns, int width);
// The leading turns left after dropping, from the end, whole turns worth at
// least `lineBudget` rendered lines.
QList<ConversationTurn> turnsExcludingTrailingBudget(const QList<ConversationTurn> &turns, int width, int lineBudget);
QStringList wrap(const QString &text, int width);
// The number of parts a rendered text splits into at "\r\n".
int lineCount(const QString &rendered);

} // namespace TerminalHistoryWrapper
