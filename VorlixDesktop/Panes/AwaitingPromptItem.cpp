/*
 * Reads the wrapped prompt for views, giving an empty string, an empty list or false when there is
 * none.
 */
#include "AwaitingPromptItem.h"

QString AwaitingPromptItem::id() const
{
    return m_prompt ? m_prompt->id : QString();
}

QString AwaitingPromptItem::question() const
{
    return m_prompt ? m_prompt->question : QString();
}

QList<ApprovalOptionItem> AwaitingPromptItem::options() const
{
    QList<ApprovalOptionItem> out;
    if (m_prompt) {
        out.reserve(m_prompt->options.size());
        for (const ApprovalOption &option : m_prompt->options)
            out.append(ApprovalOptionItem(option));
    }
    return out;
}

QString AwaitingPromptItem::selectionStyle() const
{
    return m_prompt ? ApprovalSelectionStyles::rawValue(m_prompt->selectionStyle) : QString();
}

bool AwaitingPromptItem::hasChoices() const
{
    return m_prompt && ApprovalSelectionStyles::hasChoices(m_prompt->selectionStyle);
}

bool AwaitingPromptItem::isCrewSignal() const
{
    // Decided by the selection style alone; crewSignalKind may still be empty.
    return m_prompt && m_prompt->selectionStyle == ApprovalSelectionStyle::CrewSignal;
}

QString AwaitingPromptItem::crewSignalKind() const
{
    // Empty both without a prompt and for a prompt that has no kind; isValid tells the two apart.
    return m_prompt ? m_prompt->crewSignalKind.value_or(QString()) : QString();
}
