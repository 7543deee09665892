#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A file-system or JSON failure of a tracked edit (a folder that cannot be
// made, a file that cannot be read or written, a manifest that does not
// decode, the lock's open failing), thrown as it came, with its description.
class MutationFileError : public std::exception {
public:
    explicit MutationFileError(QString description)
        : m_description(std::move(description)), m_what(m_description.toUtf8())
    {
    }

    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_description;
    QByteArray m_what;
};
