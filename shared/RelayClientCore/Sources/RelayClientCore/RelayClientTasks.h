#pragma once

#include "RelayClientPart.h"

#include <RelayClientCore/RelayImageAttachment.h>
#include <RelayClientCore/RelayTaskEvent.h>
#include <RelayClientCore/RelayTaskItem.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

// The agent teams' task board: feed, history, detail, create, verify,
// advance, reopen, screenshots and delete. Part of RelayClient.
class RelayClientTasks : public RelayClientPart<RelayClientTasks> {
public:
    // Sets lastTasksFeedTruncated() from the feed's meta.
    QCoro::Task<QList<RelayTaskItem>> fetchTasks() const;
    QCoro::Task<QList<RelayTaskEvent>> fetchTaskEvents(const QString &id) const;
    // The task and, when the relay includes them, its children; never fails
    // for the reply's content.
    QCoro::Task<QList<RelayTaskItem>> fetchTaskDetail(const QString &id) const;
    QCoro::Task<RelayTaskItem> createTask(const QString &title, const QString &agentTeam,
                                          const std::optional<QString> &priority = std::nullopt) const;
    QCoro::Task<void> verifyTask(const QString &id) const;
    QCoro::Task<void> advanceTaskStatus(const QString &id, const QString &status) const;
    QCoro::Task<void> reopenTask(const QString &id, const std::optional<QString> &note,
                                 const QList<RelayImageAttachment> &images = {}) const;
    // `path` is one the relay handed out among the images of the task `taskId`:
    // it goes out with the account's bearer only when it names a file in that
    // task's own images folder (/api/tasks/<id>/images/...); anything else,
    // dot segments included, is refused unsent.
    QCoro::Task<QByteArray> fetchImageData(const QString &taskId, const QString &path) const;
    QCoro::Task<void> deleteTask(const QString &id) const;

protected:
    RelayClientTasks() = default;
};
