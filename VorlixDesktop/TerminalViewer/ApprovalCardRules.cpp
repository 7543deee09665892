/*
 * Answers two questions for the card without keeping state: labels go to the column's shared test,
 * replies are trimmed here.
 */
#include "ApprovalCardRules.h"

#include "TerminalColumnRules.h"

bool ApprovalCardRules::isCautionOption(const QString &label) const
{
    return TerminalColumnRules::isCautionOption(label);
}

QString ApprovalCardRules::replyToSend(const QString &reply, bool isAnswering) const
{
    return isAnswering ? QString() : reply.trimmed();
}
