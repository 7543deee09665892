/*
 * Turns a task's timeline entries into display lines and serves them to QML by role. setEntries()
 * builds each line through line(), which treats events and child tasks in separate branches, then
 * marks the last one and replaces the rows. Labels and ages are fixed as text at that point, so a
 * language change or passing time shows only after another setEntries() call.
 */
#include "TaskTimelineModel.h"

#include "TaskTimestamp.h"

#include <Foundation/LanguageManager.h>

QVariant TaskTimelineModel::rowData(const Line &line, int role) const
{
    switch (role) {
    case KindLabelRole:
        return line.kindLabel;
    case TintRole:
        // Passed as a plain int, so QML needs no registered type for the tone.
        return int(line.tint);
    case SymbolRole:
        return line.symbol;
    case WhoRole:
        return line.who;
    case HeadlineRole:
        return line.headline;
    case DetailRole:
        return line.detail;
    case AgeRole:
        return line.age;
    case IsLastRole:
        return line.isLast;
    default:
        return {};
    }
}

// QML delegates bind to these names, so each role needs an entry here as well as a case in
// rowData().
QHash<int, QByteArray> TaskTimelineModel::roleNames() const
{
    return {{KindLabelRole, "kindLabel"}, {TintRole, "tint"},   {SymbolRole, "symbol"}, {WhoRole, "who"},
            {HeadlineRole, "headline"},   {DetailRole, "detail"}, {AgeRole, "age"},      {IsLastRole, "isLast"}};
}

void TaskTimelineModel::setEntries(const QString &taskId, const QList<TaskTimelineEntry> &entries, const QDateTime &now)
{
    QList<Line> lines;
    lines.reserve(entries.size());
    for (const TaskTimelineEntry &entry : entries)
        lines.append(line(entry, now));
    // last() must not be called on an empty list.
    if (!lines.isEmpty())
        lines.last().isLast = true;
    // The rows are replaced before taskIdChanged goes out, so its handlers already find the new
    // task's lines.
    setRows(lines);
    if (m_taskId != taskId) {
        m_taskId = taskId;
        Q_EMIT taskIdChanged();
    }
}

// With no entries line() never runs, so the time plays no part. The task id becomes empty too.
void TaskTimelineModel::clear()
{
    setEntries({}, {});
}

TaskTimelineModel::Line TaskTimelineModel::line(const TaskTimelineEntry &entry, const QDateTime &now)
{
    Line line;
    line.id = entry.id();
    // When no relative age can be given, the line shows an empty one.
    line.age = TaskTimestamp::relative(entry.createdAt(), now).value_or(QString());
    if (entry.isEvent()) {
        const RelayTaskEvent &event = entry.asEvent();
        line.who = event.actor.value_or(QString());
        const QString body = event.body.value_or(QString());
        switch (event.type) {
        case RelayTaskEventType::Created:
            line.kindLabel = LanguageManager::text("taskboard.timeline.owner_ask");
            line.tint = Tone::Accent;
            line.symbol = QStringLiteral("person.fill");
            line.headline = body;
            // The owner's request is the line's main text, so it goes to the headline and returns
            // early. The other event types break out and put their body in the detail, leaving the
            // headline unset.
            return line;
        case RelayTaskEventType::StatusChange:
            line.kindLabel = LanguageManager::text("taskboard.timeline.status");
            line.tint = Tone::Muted;
            line.symbol = QStringLiteral("arrow.triangle.swap");
            break;
        case RelayTaskEventType::Note:
            line.kindLabel = LanguageManager::text("taskboard.timeline.note");
            line.tint = Tone::Muted;
            line.symbol = QStringLiteral("text.bubble.fill");
            break;
        case RelayTaskEventType::Dispatched:
            line.kindLabel = LanguageManager::text("taskboard.timeline.dispatched");
            line.tint = Tone::Accent;
            line.symbol = QStringLiteral("paperplane.fill");
            break;
        }
        line.detail = body;
        return line;
    }
    const RelayTaskItem &child = entry.asChild();
    switch (child.status) {
    // A child that has not started reads the same as one in progress. NeedsFix below also counts
    // as work, told apart by tone and symbol, while the two finished states share the result
    // label.
    case RelayTaskStatus::New:
    case RelayTaskStatus::InProgress:
        line.kindLabel = LanguageManager::text("taskboard.timeline.work");
        line.tint = Tone::Accent;
        line.symbol = QStringLiteral("hammer.fill");
        break;
    case RelayTaskStatus::WorkerDone:
        line.kindLabel = LanguageManager::text("taskboard.timeline.result");
        line.tint = Tone::Reconnecting;
        line.symbol = QStringLiteral("checkmark");
        break;
    case RelayTaskStatus::Verified:
        line.kindLabel = LanguageManager::text("taskboard.timeline.result");
        line.tint = Tone::Accent;
        line.symbol = QStringLiteral("checkmark.seal.fill");
        break;
    case RelayTaskStatus::NeedsFix:
        line.kindLabel = LanguageManager::text("taskboard.timeline.work");
        line.tint = Tone::Orange;
        line.symbol = QStringLiteral("ladybug.fill");
        break;
    }
    if (!child.agentTeam.isEmpty())
        line.who = child.agentTeam;
    line.headline = child.title;
    if (child.result && !child.result->isEmpty())
        line.detail = stripDonePrefix(*child.result);
    return line;
}

// Removes at most one of each prefix, the check mark form first, since that can uncover a plain
// one: "✓ done: done: tests pass" becomes "done: tests pass" and then "tests pass". Matching is
// case-sensitive, so "Done:" stays, and a text that is only a prefix becomes empty.
QString TaskTimelineModel::stripDonePrefix(const QString &text)
{
    static const QString checkPrefix = QStringLiteral("✓ done:");
    static const QString plainPrefix = QStringLiteral("done:");
    QString result = text.trimmed();
    if (result.startsWith(checkPrefix))
        result = result.mid(checkPrefix.size()).trimmed();
    if (result.startsWith(plainPrefix))
        result = result.mid(plainPrefix.size()).trimmed();
    return result;
}
