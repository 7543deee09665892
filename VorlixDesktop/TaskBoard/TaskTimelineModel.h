#pragma once

#include <RelayClientCore/TaskTimelineEntry.h>

#include <Foundation/KeyedListModel.h>
#include <UiKit/Tone.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One line of a task's timeline, known by its entry's id.
struct TaskTimelineLine {
    QString id;
    QString kindLabel;
    Tone::Value tint = Tone::Muted;
    QString symbol;
    QString who;
    QString headline;
    QString detail;
    QString age;
    bool isLast = false;  // the rail ends below it
    bool operator==(const TaskTimelineLine &) const = default;
};

// A task's timeline as the detail sheet's rail draws it: per line the kind
// label, its tone, the rail symbol, who did it, a headline, a detail and the
// age. The labels are the app's; every other text is the relay's and is shown
// as plain text. A reload
// tells the rail only which lines came, went or changed.
class TaskTimelineModel : public KeyedListModel<TaskTimelineLine> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The board store fills the timeline")
    // The task whose timeline this is ("" while none is loaded).
    Q_PROPERTY(QString taskId READ taskId NOTIFY taskIdChanged)
public:
    using Line = TaskTimelineLine;
    enum Role { KindLabelRole = Qt::UserRole + 1, TintRole, SymbolRole, WhoRole, HeadlineRole, DetailRole, AgeRole, IsLastRole };

    using KeyedListModel::KeyedListModel;

    QHash<int, QByteArray> roleNames() const override;

    QString taskId() const { return m_taskId; }
    const QList<Line> &lines() const { return rows(); }

    void setEntries(const QString &taskId, const QList<TaskTimelineEntry> &entries,
                    const QDateTime &now = QDateTime::currentDateTimeUtc());
    void clear();

    // One entry's line; a child's "who" is its team (only when it has one).
    static Line line(const TaskTimelineEntry &entry, const QDateTime &now);
    // A worker's result without its completion prefix ("✓ done:" first, then
    // "done:"), trimmed.
    static QString stripDonePrefix(const QString &text);

Q_SIGNALS:
    void taskIdChanged();

protected:
    QString keyOf(const Line &line) const override { return line.id; }
    QVariant rowData(const Line &line, int role) const override;

private:
    QString m_taskId;
};
