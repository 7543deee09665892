#pragma once

#include <QCoro/QCoroTask>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class MachineName;
class QJSEngine;
class QQmlEngine;

// This computer's name as the pane header's machine picker shows it: the
// name its user set, else its host name, both asked of the system's host-name
// service; the process's host name until the service answers and when it
// knows neither. Main thread.
class LocalHostName : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
public:
    explicit LocalHostName(std::shared_ptr<MachineName> source, QObject *parent = nullptr);
    static LocalHostName *create(QQmlEngine *engine, QJSEngine *);

    const QString &name() const { return m_name; }

    // Asks the system again; `name` follows when it answers.
    Q_INVOKABLE void refresh();
    // The same, for callers that wait for the answer.
    QCoro::Task<> load();

Q_SIGNALS:
    void nameChanged();

private:
    void setName(const QString &name);

    std::shared_ptr<MachineName> m_source;
    QString m_name;
    quint64 m_generation = 0;
};
