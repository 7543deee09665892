#pragma once

#include <QString>

#include <stdexcept>

// A file-system operation of provisioning failed; what() names the operation,
// the path and the system's reason.
class FileOperationError : public std::runtime_error {
public:
    explicit FileOperationError(const QString &description)
        : std::runtime_error(description.toStdString()), m_description(description)
    {
    }
    const QString &description() const { return m_description; }

private:
    QString m_description;
};
