#pragma once

#include <QCoro/QCoroTask>

#include <QString>

#include <optional>

// This machine's names, asked of the system: the name its user set (the
// "pretty" host name, which may hold spaces and any letters) and its host name.
class MachineName {
public:
    virtual ~MachineName() = default;
    // None when the system has no such name or does not answer in time.
    virtual QCoro::Task<std::optional<QString>> prettyName() = 0;
    // The static host name the system keeps; none as above.
    virtual QCoro::Task<std::optional<QString>> hostName() = 0;
};
