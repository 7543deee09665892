#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The recorder's own refusals: a test host that would touch a real home, a
// manifest that is not this format (or an edit with nothing to record), and a
// lock that could not be taken in time. No localised text.
class TrackedMutationError : public std::exception {
public:
    enum class Kind { UnsafeTestHome, InvalidManifest, LockTimeout };

    static TrackedMutationError unsafeTestHome(const QString &message)
    {
        return TrackedMutationError(Kind::UnsafeTestHome, message);
    }
    static TrackedMutationError invalidManifest()
    {
        return TrackedMutationError(Kind::InvalidManifest, QStringLiteral("invalidManifest"));
    }
    static TrackedMutationError lockTimeout()
    {
        return TrackedMutationError(Kind::LockTimeout, QStringLiteral("lockTimeout"));
    }

    Kind kind() const { return m_kind; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    TrackedMutationError(Kind kind, QString message)
        : m_kind(kind), m_message(std::move(message)), m_what(m_message.toUtf8())
    {
    }

    Kind m_kind;
    QString m_message;
    QByteArray m_what;
};
