#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// A home as a real user's looks, for tests that run the app's changes of the
// user's files against it (TempHome's clean one has none of this):
//   ~/dotfiles/…       a dotfiles repository; its files are private (0600)
//                      and hold an API key (secret)
//   ~/.claude/settings.json, ~/.codex/config.toml, $VORLIX_HOME/port-allowlist.json
//                      links into that repository, as stow makes them
//   ~/.config/tmux/tmux.conf   the user's own tmux configuration
// Codex's configuration has comments and, in its root table, a multi-line
// string with a line that starts with "[". Tests put a named pipe or a huge
// file where a small file is expected (placeFifo, placeHugeFile), edit files
// after the app did (editLater), and check afterwards that no file holding
// the secret became readable by others and that every link still leads where
// it did.
class RealUserHome {
public:
    static constexpr char secret[] = "sk-ant-api03-real-user-secret";
    static const QByteArray claudeSettingsText;
    static const QByteArray codexConfigText;
    static const QByteArray allowlistText;
    static const QByteArray tmuxConfigText;

    // Builds the layout in `home` (the test's $HOME) and `vorlixHome`.
    RealUserHome(QString home, QString vorlixHome);
    // In the test's temporary home.
    RealUserHome();

    const QString &home() const { return m_home; }
    QString path(const QString &relative) const;
    QString claudeSettings() const;
    QString codexConfig() const;
    QString allowlist() const;
    QString tmuxConfig() const;
    // The repository's file a link of the layout leads to.
    QString dotfile(const QString &name) const;

    // A named pipe with no writer, in place of whatever is at `path`:
    // opening it for reading the usual way waits for ever.
    static void placeFifo(const QString &path);
    // A file of `bytes` (100 MB by default; it takes no room on disk).
    static void placeHugeFile(const QString &path, qint64 bytes = 100LL * 1024 * 1024);
    // The user's edit after the app's: `text` appended to the file the path
    // leads to.
    static void editLater(const QString &path, const QByteArray &text);
    static QByteArray contents(const QString &path);
    // The permission bits of what `path` leads to.
    static int modeOf(const QString &path);

    // Files under the home (links not followed) that hold the secret and
    // that the group or others may read.
    QStringList secretsReadableByOthers() const;
    // Links of the layout that are no longer links, or lead elsewhere.
    QStringList brokenLinks() const;

private:
    void link(const QString &relativeLink, const QString &dotfileName);

    QString m_home;
    QString m_vorlixHome;
    QList<std::pair<QString, QString>> m_links;  // link, what it held
};
