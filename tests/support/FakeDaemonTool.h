#pragma once

// The daemon's tool with the control-socket ping and the process age answered
// by the test; every other call runs the real tool of the temporary home.

#include <Supervision/DaemonTool.h>

#include <functional>
#include <optional>

class FakeDaemonTool : public DaemonTool {
public:
    using DaemonTool::DaemonTool;
    ~FakeDaemonTool() override { waitForRuns(); }

    std::function<bool()> ping;                       // unset: the real ping
    std::function<std::optional<double>()> processAge;  // unset: the real age

    QCoro::Task<bool> pingControlSocket() override
    {
        if (!ping) {
            auto pinging = DaemonTool::pingControlSocket();
            co_return co_await std::move(pinging);
        }
        co_return ping();
    }
    std::optional<double> processAgeSeconds(int64_t pid) override
    {
        return processAge ? processAge() : DaemonTool::processAgeSeconds(pid);
    }
};
