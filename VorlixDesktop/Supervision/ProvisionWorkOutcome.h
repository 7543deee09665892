/*
 * Carries the end of a provisioning pass as one value with a kind and the fields that belong to
 * it. The three factory functions set the kind together with its fields, and the rest keep their
 * defaults, so read kind first: failure, for example, holds replacementFailed even in a successful
 * outcome.
 */
#pragma once

#include "SpawnedProcess.h"

#include <DaemonProvisionCore/DaemonProvision.h>

#include <QString>

#include <memory>
#include <optional>

// The result of one provisioning pass.
struct ProvisionWorkOutcome {
    enum class Kind { fail, keepInstalled, provisioned };
    Kind kind = Kind::fail;
    DaemonProvision::Failure failure = DaemonProvision::Failure::replacementFailed;  // fail
    bool embeddedIsOlder = false;                 // keepInstalled
    std::optional<QString> rollbackPinDigest;     // keepInstalled
    bool migratesUntrustedIdentity = false;       // provisioned
    bool isFreshInstall = false;                  // provisioned
    // Shared, because the outcome is copied while the process may still run. Null when no service
    // install was started, so check it before use.
    std::shared_ptr<SpawnedProcess> installServiceProcess;  // provisioned: the running "install-service"
    std::optional<QString> untrustedReplacementNotice;      // provisioned

    static ProvisionWorkOutcome fail(DaemonProvision::Failure f)
    {
        // The kind is not set here because a new outcome already starts as fail.
        ProvisionWorkOutcome o;
        o.failure = f;
        return o;
    }
    static ProvisionWorkOutcome keepInstalled(bool embeddedIsOlder, std::optional<QString> pin)
    {
        ProvisionWorkOutcome o;
        o.kind = Kind::keepInstalled;
        o.embeddedIsOlder = embeddedIsOlder;
        o.rollbackPinDigest = std::move(pin);
        return o;
    }
    static ProvisionWorkOutcome provisioned(bool migrates, bool fresh, std::shared_ptr<SpawnedProcess> process,
                                            std::optional<QString> notice)
    {
        ProvisionWorkOutcome o;
        o.kind = Kind::provisioned;
        o.migratesUntrustedIdentity = migrates;
        o.isFreshInstall = fresh;
        o.installServiceProcess = std::move(process);
        o.untrustedReplacementNotice = std::move(notice);
        return o;
    }
};
