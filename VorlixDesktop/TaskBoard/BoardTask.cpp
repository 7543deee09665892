#include "BoardTask.h"

#include "TaskTimestamp.h"

QString BoardTask::status() const
{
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
