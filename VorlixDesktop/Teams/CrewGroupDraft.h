#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class CrewControlManager;

// The Agent Team page's create-group form: whether it is open, how many
// agents (an even number from 2 to 8), their kind (the routing catalogue's,
// in the order panes name them) and the group's name, and handing the group
// to the manager. Closing it forgets the last group's outcome.
class CrewGroupDraft : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of a CrewControlPage")
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY formChanged)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY formChanged)
    Q_PROPERTY(QStringList kindOptions READ kindOptions CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY formChanged)
public:
    explicit CrewGroupDraft(QObject *parent = nullptr) : QObject(parent) {}

    void setManager(CrewControlManager *manager);

    bool shown() const { return m_shown; }
    int count() const { return m_count; }
    void setCount(int count);
    QString kind() const { return m_kind; }
    void setKind(const QString &kind);
    static QStringList kindOptions();
    QString name() const { return m_name; }
    void setName(const QString &name);

    Q_INVOKABLE void open();
    Q_INVOKABLE void close();
    Q_INVOKABLE void create();

Q_SIGNALS:
    void shownChanged();
    void formChanged();

private:
    QPointer<CrewControlManager> m_manager;
    bool m_shown = false;
    int m_count = 2;
    QString m_kind = QStringLiteral("claude");
    QString m_name;
};
