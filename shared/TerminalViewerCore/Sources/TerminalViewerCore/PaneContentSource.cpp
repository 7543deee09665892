/*
 * Drops the time limit and forwards to the overload that a source must implement.
 */
#include "PaneContentSource.h"

QCoro::Task<QString> PaneContentSource::captureContent(QString paneId, std::optional<double>)
{
    return captureContent(std::move(paneId));
}
