#pragma once

#include <QString>

#include <exception>

// A successful relay reply whose body does not read into the expected record
// (not JSON, a required key missing, a value of the wrong type).
class RelayDecodingError : public std::exception {
public:
    explicit RelayDecodingError(QString description)
        : m_description(std::move(description)), m_what(m_description.toUtf8())
    {
    }

    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_description;
    QByteArray m_what;
};
