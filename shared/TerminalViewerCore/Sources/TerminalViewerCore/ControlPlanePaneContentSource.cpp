/*
 * Forwards captures to the daemon client and returns only the content of its reply; the overload
 * with a time limit builds the "capture" request itself to pass that limit on.
 */
#include "ControlPlanePaneContentSource.h"

#include <ControlPlaneCore/ControlPlaneClient.h>

ControlPlanePaneContentSource::ControlPlanePaneContentSource(std::shared_ptr<ControlPlaneClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<QString> ControlPlanePaneContentSource::captureContent(QString paneId)
{
    // The local copy keeps the client alive across the suspension, even if this source is
    // destroyed meanwhile.
    const std::shared_ptr<ControlPlaneClient> client = m_client;
    QCoro::Task<PaneCapture> capturing = client->capture(std::move(paneId));
    const PaneCapture capture = co_await capturing;
    co_return capture.content;
}

QCoro::Task<QString> ControlPlanePaneContentSource::captureContent(QString paneId, std::optional<double> timeout)
{
    const std::shared_ptr<ControlPlaneClient> client = m_client;
    JSONValue::Object args{{QStringLiteral("paneId"), JSONValue(paneId)}};
    QCoro::Task<PaneCapture> capturing = client->request<PaneCapture>(QStringLiteral("capture"), std::move(args), timeout);
    const PaneCapture capture = co_await capturing;
    co_return capture.content;
}
