#pragma once

#include "PaneContentSource.h"

#include <functional>
#include <memory>

// The capture source a viewer's pollers read through: asks `remote` at every
// capture and uses the source it returns (another machine's panes), else the
// local one. A change of machine takes effect at the next capture; a capture
// under way finishes against the source it started with.
class RoutedPaneContentSource final : public PaneContentSource {
public:
    using RemoteProvider = std::function<std::shared_ptr<PaneContentSource>()>;

    RoutedPaneContentSource(std::shared_ptr<PaneContentSource> local, RemoteProvider remote);

    QCoro::Task<QString> captureContent(QString paneId) override;
    QCoro::Task<QString> captureContent(QString paneId, std::optional<double> timeout) override;

private:
    std::shared_ptr<PaneContentSource> chosen() const;

    std::shared_ptr<PaneContentSource> m_local;
    RemoteProvider m_remote;
};
