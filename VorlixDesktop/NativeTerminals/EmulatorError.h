#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>

// Why a tmux step of an emulator panel failed; its description is the text
// the log shows.
class EmulatorError : public std::exception {
public:
    enum class Kind {
        tmuxFailed,       // tmux ended with a non-zero status
        paneHasNoWindow,  // the daemon reported no session or window for the pane
        launchFailed,     // tmux could not be run, or did not finish in time
    };

    static EmulatorError tmuxFailed(QStringList args, int status, QString standardError);
    static EmulatorError paneHasNoWindow(QString paneId);
    static EmulatorError launchFailed(QString reason);

    Kind kind() const { return m_kind; }
    const QStringList &args() const { return m_args; }
    int status() const { return m_status; }
    const QString &standardError() const { return m_text; }

    // "tmux <args> exited <status>: <stderr>", "attach-info returned no
    // session/window for pane <id>", or the launch failure's own text.
    QString description() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    EmulatorError(Kind kind, QStringList args, int status, QString text);

    Kind m_kind;
    QStringList m_args;
    int m_status = 0;
    QString m_text;
    QByteArray m_what;
};
