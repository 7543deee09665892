#pragma once

#include <QCoro/QCoroTask>

#include <QString>

#include <optional>

// Anything that captures a pane's visible text: the daemon client, the
// agent-history renderer, the relay pane source, or the router between them.
// The pollers of the pane model only ever see this interface. Errors are the
// source's own and reach the caller unchanged.
class PaneContentSource {
public:
    virtual ~PaneContentSource() = default;

    // The pane's current text, within the source's own time limit.
    virtual QCoro::Task<QString> captureContent(QString paneId) = 0;
    // The same with a time limit in seconds (none: the source's own). Sources
    // without a time limit of their own ignore it.
    virtual QCoro::Task<QString> captureContent(QString paneId, std::optional<double> timeout);
};
