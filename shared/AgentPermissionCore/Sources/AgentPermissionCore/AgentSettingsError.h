#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// An agent's settings file that is there but cannot be taken apart safely:
// not readable (or not a regular file, or far larger than settings are),
// Claude Code's settings not a JSON object, Codex's configuration not TOML,
// or one the permission lines cannot be placed in without changing what
// else it says; or one whose backup could not be made; or, on the way back,
// a file whose recorded values cannot be put back. It is left exactly as it
// is, and the switch reports this instead of replacing the user's file.
class AgentSettingsError : public std::exception {
public:
    enum class Kind { Unreadable, NotAnObject, NotToml, CannotPlace, BackupFailed, CannotPutBack };

    AgentSettingsError(Kind kind, QString path, QString detail = {})
        : m_kind(kind), m_path(std::move(path)), m_detail(std::move(detail)), m_what(m_path.toUtf8())
    {
    }

    Kind kind() const { return m_kind; }
    const QString &path() const { return m_path; }
    // The reader's or the parser's reason, when there is one.
    const QString &detail() const { return m_detail; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_path;
    QString m_detail;
    QByteArray m_what;
};
