#pragma once

#include <QString>

#include <exception>
#include <string>

// The daemon could not be reached. The reason is also the description.
class DaemonUnavailable : public std::exception {
public:
    explicit DaemonUnavailable(QString reason) : m_reason(std::move(reason)), m_what(m_reason.toStdString()) {}

    const QString &reason() const { return m_reason; }
    QString description() const { return m_reason; }
    const char *what() const noexcept override { return m_what.c_str(); }

    bool operator==(const DaemonUnavailable &other) const { return m_reason == other.m_reason; }

private:
    QString m_reason;
    std::string m_what;
};
