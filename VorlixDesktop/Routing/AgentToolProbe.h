#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// Which agents' command-line tools this computer has, for the routing page's
// "Installed" captions: each candidate's executables looked for in the
// user's tool folders, else through `which` with a 2 s limit, off the GUI
// thread. Looks once; a page's probe stays as it found things.
class AgentToolProbe : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool checked READ checked NOTIFY checkedChanged)
    Q_PROPERTY(QStringList installedIds READ installedIds NOTIFY checkedChanged)
public:
    explicit AgentToolProbe(QObject *parent = nullptr);

    bool checked() const { return m_checked; }
    QStringList installedIds() const { return m_installed; }
    Q_INVOKABLE bool isInstalled(const QString &id) const { return m_installed.contains(id); }

    // Starts the one look (nothing when it ran already).
    Q_INVOKABLE void start();

    // The candidates found on this computer, in the candidates' order (blocking).
    static QStringList probe(const QString &home);

Q_SIGNALS:
    void checkedChanged();

private:
    QCoro::Task<> run(QString home);

    bool m_started = false;
    bool m_checked = false;
    QStringList m_installed;
};
