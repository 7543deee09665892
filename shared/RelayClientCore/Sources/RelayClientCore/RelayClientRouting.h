#pragma once

#include "RelayClientPart.h"

#include <RelayClientCore/RoutingConfig.h>

#include <QString>

#include <QCoroTask>

// Per-project routing rules ("*" is the account-wide set). Part of
// RelayClient.
class RelayClientRouting : public RelayClientPart<RelayClientRouting> {
public:
    QCoro::Task<RoutingConfig> fetchRoutingConfig(const QString &project) const;
    // Sent once, without re-enrolment. Refuses (RelayError -1) a configuration
    // whose agents could not be read, so the relay's rules are not erased.
    QCoro::Task<RoutingConfig> putRoutingConfig(const RoutingConfig &config) const;

protected:
    RelayClientRouting() = default;
};
