#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// An agent's settings file that is there but cannot be taken apart safely
// (not readable, or not a JSON object): it is left exactly as it is, and the
// switch reports this instead of replacing the user's file.
class AgentSettingsError : public std::exception {
public:
    enum class Kind { Unreadable, NotAnObject };

    AgentSettingsError(Kind kind, QString path)
        : m_kind(kind), m_path(std::move(path)), m_what(m_path.toUtf8())
    {
    }

    Kind kind() const { return m_kind; }
    const QString &path() const { return m_path; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_path;
    QByteArray m_what;
};
