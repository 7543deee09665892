#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// A fresh temporary home for one test process: HOME, VORLIX_HOME, the XDG
// folders and tmux's socket folder (TMUX_TMPDIR) all point inside it, so no
// test ever reads or writes the user's own.
// The previous values come back when it is destroyed.
class TempHome {
public:
    // The release catalogue address the home sets: a loopback port nobody serves.
    static constexpr const char *noUpdateCatalogue = "http://127.0.0.1:9/downloads/releases.json";

    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString home() const;          // $HOME
    QString vorlixHome() const;    // $VORLIX_HOME
    QString tmuxSocketFolder() const;  // $TMUX_TMPDIR/tmux-UID, where tmux puts servers found by name
    QString path(const QString &relative) const;  // under root()

    // Sets an environment variable for the life of this fixture.
    void setEnv(const char *name, const QString &value);
    void unsetEnv(const char *name);
    // Points TMUX_TMPDIR inside this home and puts a stand-in for the default
    // tmux server's socket there; returns its path.
    QString standInTmuxSocket();

    // The process-wide fixture installed by VORLIX_TEST_MAIN.
    static TempHome *current();

private:
    void remember(const char *name);
    QTemporaryDir m_dir;
    QHash<QByteArray, std::optional<QByteArray>> m_saved;
};
