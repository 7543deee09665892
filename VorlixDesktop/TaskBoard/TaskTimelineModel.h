#pragma once

#include <RelayClientCore/TaskTimelineEntry.h>

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A task's timeline as the detail sheet's rail draws it: per line the kind
// label, its tint ("accent", "muted", "reconnecting" or "orange"), the rail
// symbol, who did it, a headline, a detail and the age. Every text is the
// relay's and is shown as plain text; the labels are fixed English.
class TaskTimelineModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The board store fills the timeline")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The task whose timeline this is ("" while none is loaded).
    Q_PROPERTY(QString taskId READ taskId NOTIFY countChanged)
public:
    struct Line {
        QString id;
        QString kindLabel;
        QString tint;
        QString symbol;
        QString who;
        QString headline;
        QString detail;
        QString age;
        bool operator==(const Line &) const = default;
    };
    enum Role { KindLabelRole = Qt::UserRole + 1, TintRole, SymbolRole, WhoRole, HeadlineRole, DetailRole, AgeRole, IsLastRole };

    explicit TaskTimelineModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_lines.size()); }
    QString taskId() const { return m_taskId; }
    const QList<Line> &lines() const { return m_lines; }

    void setEntries(const QString &taskId, const QList<TaskTimelineEntry> &entries,
                    const QDateTime &now = QDateTime::currentDateTimeUtc());
    void clear();

    // One entry's line; a child's "who" is its team (only when it has one).
    static Line line(const TaskTimelineEntry &entry, const QDateTime &now);
    // A worker's result without its completion prefix ("✓ done:" first, then
    // "done:"), trimmed.
    static QString stripDonePrefix(const QString &text);

Q_SIGNALS:
    void countChanged();

private:
    QString m_taskId;
    QList<Line> m_lines;
};
