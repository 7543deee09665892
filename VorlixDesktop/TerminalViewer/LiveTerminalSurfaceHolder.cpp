/*
 * Collects inputs through its setters and builds one terminal surface store from them in
 * componentComplete(). Before that, the setters only remember values; afterwards, active,
 * foreground and wallpaper changes are also passed to the store. Maker, model and drop handler are
 * read just at the build, so changing them later signals but does not rebuild. On destruction the
 * store is told it has disappeared and is deleted later.
 */
#include "LiveTerminalSurfaceHolder.h"

#include "LiveTerminalSurfaceMaker.h"

#include <LiveTerminal/MacRealTerminalSurfaceStore.h>
#include <Panes/TerminalViewerModel.h>

#include <cmath>

LiveTerminalSurfaceHolder::LiveTerminalSurfaceHolder(QObject *parent) : QObject(parent) {}

LiveTerminalSurfaceHolder::~LiveTerminalSurfaceHolder()
{
    if (!m_store)
        return;
    // The view that shows the surface may still be going away beside the holder.
    m_store->disappeared();
    // Ownership is given up first, so the store is deleted once, by the event loop, and outlives
    // this destructor.
    m_store.release()->deleteLater();
}

void LiveTerminalSurfaceHolder::setMaker(LiveTerminalSurfaceMaker *maker)
{
    if (m_maker == maker)
        return;
    m_maker = maker;
    Q_EMIT inputsChanged();
}

void LiveTerminalSurfaceHolder::setViewerModel(TerminalViewerModel *model)
{
    if (m_model == model)
        return;
    m_model = model;
    Q_EMIT inputsChanged();
}

void LiveTerminalSurfaceHolder::setFileDropHandler(TerminalFileDropHandler *handler)
{
    if (m_attachments == handler)
        return;
    m_attachments = handler;
    Q_EMIT inputsChanged();
}

void LiveTerminalSurfaceHolder::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    // Without a store the value is not lost: componentComplete() copies it into the props.
    if (m_store)
        m_store->setActive(active);
    Q_EMIT inputsChanged();
}

void LiveTerminalSurfaceHolder::setAppForeground(bool foreground)
{
    if (m_foreground == foreground)
        return;
    m_foreground = foreground;
    if (m_store)
        m_store->setAppForeground(foreground);
    Q_EMIT inputsChanged();
}

void LiveTerminalSurfaceHolder::setWallpaperActive(bool active)
{
    if (m_wallpaper == active)
        return;
    m_wallpaper = active;
    publishWallpaper();
    Q_EMIT inputsChanged();
}

QVariant LiveTerminalSurfaceHolder::wallpaperLuminanceValue() const
{
    return m_luminance ? QVariant(*m_luminance) : QVariant();
}

void LiveTerminalSurfaceHolder::setWallpaperLuminance(const QVariant &luminance)
{
    std::optional<double> value;
    bool ok = false;
    // For a null value ok stays false, so the 0.0 is not taken as a luminance of zero.
    const double number = luminance.isNull() ? 0.0 : luminance.toDouble(&ok);
    // Text that is no number, NaN and infinity all become no value. Keeping NaN out also lets the
    // comparison below work, since NaN never equals itself and would signal a change on each call.
    if (ok && std::isfinite(number))
        value = number;
    if (m_luminance == value)
        return;
    m_luminance = value;
    publishWallpaper();
    Q_EMIT inputsChanged();
}

void LiveTerminalSurfaceHolder::publishWallpaper()
{
    // The luminance is withheld while the wallpaper is off but stays stored, so switching the
    // wallpaper on again sends it without a new call to the setter.
    if (m_store)
        m_store->setWallpaper(m_wallpaper, m_wallpaper ? m_luminance : std::nullopt);
}

void LiveTerminalSurfaceHolder::componentComplete()
{
    // Without a maker, a model or a selected pane no store is made and storeChanged is not
    // emitted, so the holder stays empty.
    if (!m_maker || !m_model || m_model->selectedPaneIdText().isEmpty())
        return;
    MacRealTerminalSurfaceStore::Props props;
    props.paneId = m_model->selectedPaneIdText();
    props.daemonId = m_model->remoteDaemonId();
    props.fontSize = 13;
    props.fixedFontSize = true;
    props.isActive = m_active;
    // Only raw mode shows the live terminal: it fills the column.
    props.expandWidth = true;
    props.terminalMode = true;
    props.appForeground = m_foreground;
    props.wallpaperActive = m_wallpaper;
    // Same rule as in publishWallpaper(): a luminance is handed over only with an active
    // wallpaper.
    if (m_wallpaper)
        props.wallpaperLuminance = m_luminance;
    m_store = m_maker->make(m_model, m_attachments, std::move(props));
    Q_EMIT storeChanged();
}
