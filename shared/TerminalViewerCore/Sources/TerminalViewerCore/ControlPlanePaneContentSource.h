#pragma once

#include "PaneContentSource.h"

#include <memory>

class ControlPlaneClient;

// The daemon client as a pane content source: the control request "capture"
// for a pane of this machine, with the client's default time-out or the given
// time limit. Every error of the client propagates unchanged.
class ControlPlanePaneContentSource final : public PaneContentSource {
public:
    explicit ControlPlanePaneContentSource(std::shared_ptr<ControlPlaneClient> client);

    const std::shared_ptr<ControlPlaneClient> &client() const { return m_client; }

    QCoro::Task<QString> captureContent(QString paneId) override;
    QCoro::Task<QString> captureContent(QString paneId, std::optional<double> timeout) override;

private:
    std::shared_ptr<ControlPlaneClient> m_client;
};
