#pragma once

#include <QCoro/QCoroTask>

#include <QString>

#include <optional>

// This machine's name as its user set it (the "pretty" host name, which may
// hold spaces and any letters), asked of the system.
class MachineName {
public:
    virtual ~MachineName() = default;
    // None when the system has no such name or does not answer in time.
    virtual QCoro::Task<std::optional<QString>> prettyName() = 0;
};
