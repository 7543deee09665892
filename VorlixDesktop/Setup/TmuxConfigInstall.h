#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The tmux setup's files in one home folder: ~/.config/tmux/tmux.conf, its
// status script, the ~/.tmux.conf link and the plugin manager's clone. What it
// replaces is moved aside first ("<name>.vorlix-backup-<time>"), and what it
// wrote (with a hash of each file's contents), made and moved is recorded in
// a file of the app's own, so revert() can put the home back as it was. A
// file the user changed after the setup is never removed by revert(): it
// stays as the user left it, and the outcome says so.
class TmuxConfigInstall {
public:
    TmuxConfigInstall(QString home, QString recordPath);

    QString configPath() const { return m_home + QStringLiteral("/.config/tmux/tmux.conf"); }
    QString scriptPath() const { return m_home + QStringLiteral("/.config/tmux/scripts/agent-status.sh"); }
    QString linkPath() const { return m_home + QStringLiteral("/.tmux.conf"); }
    QString pluginManagerPath() const { return m_home + QStringLiteral("/.tmux/plugins/tpm"); }
    const QString &recordPath() const { return m_recordPath; }

    // ~/.tmux.conf is there (a link counts when its target is).
    bool userConfigExists() const;
    bool configFileExists() const;
    // Anything at the plugin manager's path (even a plain file).
    bool pluginManagerPresent() const;

    // Moves aside what the files would replace, writes the configuration and
    // the script (0755), and links ~/.tmux.conf to the configuration. Each
    // step is recorded before it is taken: a step whose record cannot be
    // saved (a full disk) is not taken. The error's text on the first
    // failure; what was done stays recorded, for revert().
    std::optional<QString> write(const QByteArray &configuration, const QByteArray &script);
    // Writes the configuration again (its backups already taken).
    std::optional<QString> rewriteConfiguration(const QByteArray &configuration);
    // The plugin manager is about to be cloned here by the setup (recorded
    // before the clone; the error's text when the record cannot be saved),
    // or, with `cloned` false, was not after all.
    std::optional<QString> recordPluginManager(bool cloned = true);

    // A setup's record is there to undo.
    bool canRevert() const;

    struct Reverted {
        // Set when the undo stopped; the record then stays.
        std::optional<QString> error;
        // Files the setup wrote that changed since, left in place.
        QStringList keptChanged;
        // The user's earlier files still under their backup names, since
        // what stands in their place was kept.
        QStringList backupsLeft;
    };
    // Removes what the setup wrote and is still as it wrote it, puts the moved
    // files back where their place is free, and removes the folders it made
    // when they are empty.
    Reverted revert();

private:
    struct Record {
        QStringList created;
        // Folders the setup made, outermost first.
        QStringList folders;
        // SHA-256 (hex) of what the setup wrote, by path.
        QList<std::pair<QString, QString>> written;
        QList<std::pair<QString, QString>> backups;  // original path, backup path
    };
    Record readRecord() const;
    std::optional<QString> saveRecord(const Record &record) const;
    std::optional<QString> moveAside(const QString &path, Record &record) const;
    std::optional<QString> writeFile(const QString &path, const QByteArray &contents, mode_t mode, Record &record) const;
    // The file is still exactly what the setup wrote there.
    static bool stillAsWritten(const QString &path, const Record &record);

    QString m_home;
    QString m_recordPath;
};
