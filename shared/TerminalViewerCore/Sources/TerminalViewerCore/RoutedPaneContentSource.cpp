/*
 * Picks a capture source afresh on each call and hands the capture to it, timeout included when
 * one is given. The local source must not be null, as it is called unchecked.
 */
#include "RoutedPaneContentSource.h"

RoutedPaneContentSource::RoutedPaneContentSource(std::shared_ptr<PaneContentSource> local, RemoteProvider remote)
    : m_local(std::move(local)), m_remote(std::move(remote))
{
}

std::shared_ptr<PaneContentSource> RoutedPaneContentSource::chosen() const
{
    // An unset provider and one that returns null both end at the local source, so a caller needs
    // no special case.
    if (m_remote) {
        if (std::shared_ptr<PaneContentSource> remote = m_remote())
            return remote;
    }
    return m_local;
}

QCoro::Task<QString> RoutedPaneContentSource::captureContent(QString paneId)
{
    // The chosen source is held by the task, so it outlives this router if need be.
    const std::shared_ptr<PaneContentSource> source = chosen();
    QCoro::Task<QString> capturing = source->captureContent(std::move(paneId));
    co_return co_await capturing;
}

QCoro::Task<QString> RoutedPaneContentSource::captureContent(QString paneId, std::optional<double> timeout)
{
    const std::shared_ptr<PaneContentSource> source = chosen();
    QCoro::Task<QString> capturing = source->captureContent(std::move(paneId), timeout);
    co_return co_await capturing;
}
