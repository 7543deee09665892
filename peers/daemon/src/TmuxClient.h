#pragma once

#include "TmuxPane.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

class ProcessRunner;

// Runs tmux against the daemon's private server (`tmux -S <socket>`), one
// bounded child process per call, never through a shell. Blocking: call it
// from worker threads. Thread-safe.
class TmuxClient {
public:
    struct Result {
        bool ok = false;
        QByteArray output;
        QString error;  // tmux's own message, or why it did not run
    };

    TmuxClient(QString tmuxBinary, QString socketPath, ProcessRunner &runner);

    // Finds tmux on PATH or in the usual folders; empty when there is none.
    static QString findTmuxBinary();
    // The environment children of the tmux server start with: ours, without
    // tmux's nesting variables and without the control token.
    static QStringList childEnvironment();

    static bool isPaneId(const QString &id);    // "%" and digits
    static bool isWindowId(const QString &id);  // "@" and digits
    static bool isKeyName(const QString &key);  // a plain tmux key name such as "Enter" or "C-u"
    // Text for an argument tmux expands as a format (window names, start
    // folders): "#" doubled, so "#(...)" and "#{...}" stay literal.
    static QString formatLiteral(const QString &text);

    const QString &binary() const { return m_binary; }
    const QString &socketPath() const { return m_socket; }
    QStringList socketArgs() const { return {QStringLiteral("-S"), m_socket}; }

    Result run(const QStringList &args, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // The same, with bytes for tmux's standard input (for "load-buffer ... -").
    Result runWithInput(const QStringList &args, const QByteArray &input,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    // Every pane of the server in tmux's order; an empty list when no server runs.
    std::optional<std::vector<TmuxPane>> listPanes(QString *error = nullptr) const;
    std::optional<TmuxPane> pane(const QString &paneId, QString *error = nullptr) const;
    // One tmux format evaluated for a pane.
    std::optional<QString> paneFormat(const QString &paneId, const QString &format, QString *error = nullptr) const;

    static bool isNoServer(const QString &error);

private:
    static std::optional<TmuxPane> parsePaneLine(const QString &line);
    static QString paneFormatString();

    QString m_binary;
    QString m_socket;
    ProcessRunner &m_runner;
};
