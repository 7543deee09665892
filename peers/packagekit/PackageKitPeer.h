#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// The desktop package installer's session interface for tests: registers
// "org.freedesktop.PackageKit" with the object /org/freedesktop/PackageKit
// (interface org.freedesktop.PackageKit.Modify) on the given connection.
// InstallPackageNames links each package's program found on the PATH (tmux →
// the real tmux) into `binFolder`, as a package manager would put it on the
// user's path, and answers; a package it is told to refuse (or cannot find)
// answers with an error, as a cancelled or failed installation does. Every
// call is recorded.
class PackageKitPeer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.PackageKit.Modify")
public:
    struct Call {
        uint xid = 0;
        QStringList packages;
        QString interaction;
    };

    PackageKitPeer(QDBusConnection connection, QString binFolder, QObject *parent = nullptr);
    ~PackageKitPeer() override;

    // False (with the bus's error) when the name or the object is taken.
    bool start(QString *why = nullptr);
    // Packages whose installation fails ("the user cancelled").
    void refuse(const QStringList &packages) { m_refused = packages; }
    QList<Call> calls() const { return m_calls; }

Q_SIGNALS:
    void installRequested(const QStringList &packages);

public Q_SLOTS:
    void InstallPackageNames(uint xid, const QStringList &packages, const QString &interaction);

private:
    QDBusConnection m_connection;
    QString m_binFolder;
    QStringList m_refused;
    QList<Call> m_calls;
    bool m_registered = false;
};
