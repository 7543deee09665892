#pragma once

#include "PackageInstaller.h"

#include <functional>

// Test double: answers from a handler and records what was asked.
class InMemoryPackageInstaller final : public PackageInstaller {
public:
    bool isAvailable = true;
    std::function<Outcome(const QStringList &)> handler = [](const QStringList &) { return Outcome{true, {}}; };
    QList<QStringList> requests;

    bool available() override { return isAvailable; }
    QCoro::Task<Outcome> install(QStringList packageNames) override
    {
        requests.append(packageNames);
        co_return handler(packageNames);
    }
};
