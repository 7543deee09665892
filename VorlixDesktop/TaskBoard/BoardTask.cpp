/*
 * Gives QML a task's statuses as wire texts and look, and its times as display texts.
 */
#include "BoardTask.h"

#include "TaskStatusLook.h"
#include "TaskTimestamp.h"

QString BoardTask::status() const
{
    // A default-made value holds no real task; without the flag it would report its blank item's
    // status as if it were one.
    return m_valid ? wireValue(m_task.status) : QString();
}

QString BoardTask::effectiveStatus() const
{
    return m_valid ? wireValue(m_task.effectiveStatus()) : QString();
}

QString BoardTask::createdText() const
{
    return TaskTimestamp::displayTime(m_task.createdAt).value_or(QString());
}

QString BoardTask::updatedText() const
{
    return TaskTimestamp::displayTime(m_task.updatedAt).value_or(QString());
}

QString BoardTask::statusWordKey() const
{
    // Uses the effective status for every task, whereas a childless board card shows the task's
    // own.
    return TaskStatusLook::of(m_task.effectiveStatus()).wordKey;
}

int BoardTask::statusTone() const
{
    return int(TaskStatusLook::of(m_task.effectiveStatus()).tone);
}
