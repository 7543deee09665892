#pragma once

#include <QString>

#include <cstring>
#include <exception>
#include <string>

// A transport failure of an established control-socket connection (read or
// send error), carrying the errno and the system's description.
class ControlSocketError : public std::exception {
public:
    ControlSocketError(int code, const QString &operation)
        : m_code(code),
          m_description(operation + QStringLiteral(" failed: ") + QString::fromLocal8Bit(std::strerror(code))),
          m_what(m_description.toStdString())
    {
    }

    int code() const { return m_code; }
    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    int m_code;
    QString m_description;
    std::string m_what;
};
