#pragma once

#include "PaneContentSource.h"

#include <ControlPlaneCore/ClaudeHistoryBatch.h>

#include <QString>

#include <functional>
#include <memory>

class ControlPlaneClient;
class UserDefaults;

// Renders a pane of this machine from the agent's conversation history: opens
// the daemon's "claude-history" stream at the current width, takes the batch
// of the first "replace" event and flattens it to text. When the switch is
// off, the daemon declines ("disabled"), the stream ends without a batch, or
// anything fails, the fallback source answers instead (the daemon's screen
// capture in the viewer). A stream that brings nothing usable within the
// client's request time-out counts as failed too. The stream is dropped as
// soon as the capture returns, which sends its cancel frame. No state between
// captures.
class ClaudeHistoryPaneContentSource final : public PaneContentSource {
public:
    using Enabled = std::function<bool()>;
    using Width = std::function<int64_t()>;

    // The preferences key of the switch.
    static const QString pilotDefaultsKey;  // "vorlix.claudeHistoryPilotEnabled"

    // Without `enabled`, the switch is read from the instance's preferences at every capture.
    ClaudeHistoryPaneContentSource(std::shared_ptr<ControlPlaneClient> client,
                                   std::shared_ptr<PaneContentSource> fallback, Width width, Enabled enabled = {});

    // On unless false is stored. The preferences file keeps booleans as the
    // texts "true" and "false", so those two read as booleans; any other
    // value, or none, leaves the path on.
    static bool pilotEnabled(const UserDefaults &defaults);

    // Segments' entries in order, then the live frames by sequence (stable),
    // one line feed between lines.
    static QString flatten(const ClaudeHistoryBatch &batch);

    QCoro::Task<QString> captureContent(QString paneId) override;
    // The time limit is ignored, the fallback's included.
    QCoro::Task<QString> captureContent(QString paneId, std::optional<double> timeout) override;

private:
    std::shared_ptr<ControlPlaneClient> m_client;
    std::shared_ptr<PaneContentSource> m_fallback;
    Width m_width;
    Enabled m_enabled;
};
