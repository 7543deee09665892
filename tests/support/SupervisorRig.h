#pragma once

// The app's stores as its composition root builds and wires them, for tests
// that drive the status poller and its collaborators. Build it after the
// temporary home is set up; with Automatic start-up the poller starts at once.

#include <App/AppContext.h>
#include <Supervision/ProvisionLog.h>
#include <Supervision/ProvisioningPass.h>

#include <QObject>
#include <QStringList>

#include <memory>

struct SupervisorRig {
    explicit SupervisorRig(StatusPoller::Startup startup = StatusPoller::Startup::Manual,
                           DaemonTool *tool = nullptr, UrlOpener *browser = nullptr)
        : context(AppContext::Options{startup, nullptr, browser, tool}), poller(context.poller)
    {
        QObject::connect(&poller, &StatusPoller::errorRaised, &poller,
                         [this](const QString &message) { errors << message; });
        if (startup == StatusPoller::Startup::Automatic)
            context.start();
    }

    AppContext context;
    StatusPoller &poller;
    // Every error the supervisor raised, in order.
    QStringList errors;
};
