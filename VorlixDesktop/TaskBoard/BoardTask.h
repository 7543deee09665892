#pragma once

#include <RelayClientCore/RelayTaskItem.h>

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// One task of the board as its views read it (the detail sheet, the cards'
// menus). Statuses are the wire texts ("new", "in_progress", "worker_done",
// "verified", "needs_fix"); the effective status is the roll-up's when the
// task has one. Every text is the relay's or a local tool's, shown as plain text.
class BoardTask {
    Q_GADGET
    QML_VALUE_TYPE(boardTask)
    Q_PROPERTY(bool valid READ isValid)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString agentTeam READ agentTeam)
    Q_PROPERTY(QString status READ status)
    Q_PROPERTY(QString effectiveStatus READ effectiveStatus)
    Q_PROPERTY(bool highPriority READ isHighPriority)
    Q_PROPERTY(QString result READ result)
    Q_PROPERTY(QString note READ note)
    Q_PROPERTY(QString workingPane READ workingPane)
    Q_PROPERTY(QStringList images READ images)
    Q_PROPERTY(bool hasRollup READ hasRollup)
    // The Created and Updated lines' dates; "" when the time does not read.
    Q_PROPERTY(QString createdText READ createdText)
    // The effective status as a text key and a Tone.
    Q_PROPERTY(QString statusWordKey READ statusWordKey)
    Q_PROPERTY(int statusTone READ statusTone)
    Q_PROPERTY(QString updatedText READ updatedText)
public:
    BoardTask() = default;
    explicit BoardTask(RelayTaskItem task) : m_task(std::move(task)), m_valid(true) {}

    const RelayTaskItem &task() const { return m_task; }
    bool isValid() const { return m_valid; }
    QString id() const { return m_task.id; }
    QString title() const { return m_task.title; }
    QString agentTeam() const { return m_task.agentTeam; }
    QString status() const;
    QString effectiveStatus() const;
    bool isHighPriority() const { return m_task.isHighPriority(); }
    QString result() const { return m_task.result.value_or(QString()); }
    QString note() const { return m_task.note.value_or(QString()); }
    QString workingPane() const { return m_task.workingPane.value_or(QString()); }
    QStringList images() const { return m_task.images.value_or(QStringList()); }
    bool hasRollup() const { return m_task.rollup.has_value(); }
    QString createdText() const;
    QString updatedText() const;
    QString statusWordKey() const;
    int statusTone() const;

    bool operator==(const BoardTask &) const = default;

private:
    RelayTaskItem m_task;
    bool m_valid = false;
};

Q_DECLARE_METATYPE(BoardTask)
