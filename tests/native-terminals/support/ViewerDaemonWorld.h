#pragma once

#include "ViewerModelWorld.h"

#include <memory>

// A fresh reference daemon on its own tmux server, and what a viewer model
// needs around it, for each test that drives a viewer against real panes.
struct ViewerDaemonWorld {
    std::unique_ptr<DaemonFixture> daemon;
    std::unique_ptr<ViewerModelWorld> world;

    // "" once both run, else why not.
    QString start()
    {
        if (!QFileInfo::exists(DaemonFixture::binary()))
            return QStringLiteral("VORLIX_DAEMON_BIN must name the built vorlix");
        daemon = std::make_unique<DaemonFixture>();
        daemon->killTmuxServer();
        if (!daemon->start())
            return daemon->log();
        world = std::make_unique<ViewerModelWorld>();
        return QString();
    }
    void stop()
    {
        world.reset();
        daemon.reset();
    }
};
