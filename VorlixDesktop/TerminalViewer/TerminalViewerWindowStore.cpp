/*
 * Keeps the state of the terminal viewer's window and passes changes between the viewer model, the
 * pane sidebar, the image attachments and the stored settings. Rosters flow from the pane list
 * into the sidebar; whatever can alter the sidebar's content ends in one comparison that signals
 * only a real difference. Focus requests and returns to the surface share a flag, so that a
 * requested pane is not replaced by the remembered one. Appearing starts the model and
 * disappearing stops it, and hiding the window runs the same two steps.
 */
#include "TerminalViewerWindowStore.h"

#include "ImageAttachmentController.h"

#include <DesktopIsolationCore/UserDefaults.h>
#include <DesktopIsolationCore/UserDefaultsNotifier.h>
#include <Panes/PaneListStore.h>
#include <Panes/TerminalFocusBus.h>
#include <Panes/TerminalViewerModel.h>
#include <TerminalViewerCore/PaneSidebarRules.h>

#include <algorithm>
#include <cmath>
#include <utility>

// Signals are connected first and the current state is pulled afterwards, because panes, awaiting
// ids or a selection that already exist may never be announced again.
TerminalViewerWindowStore::TerminalViewerWindowStore(TerminalViewerModel &model, ImageAttachmentController &images,
                                                     TerminalFocusBus &focusBus, UserDefaults &defaults,
                                                     QObject *parent)
    : QObject(parent), m_model(model), m_images(images), m_focusBus(focusBus), m_defaults(defaults)
{
    connect(m_model.paneList(), &PaneListStore::groupsChanged, this, &TerminalViewerWindowStore::rosterChanged);
    connect(&m_model, &TerminalViewerModel::stateChanged, this, &TerminalViewerWindowStore::updateSidebarContent);
    connect(&m_sidebar, &PaneSidebarModel::isEmptyChanged, this, &TerminalViewerWindowStore::updateSidebarContent);
    connect(&m_sidebar, &PaneSidebarModel::searchTextChanged, this, &TerminalViewerWindowStore::updateSidebarContent);
    connect(&m_focusBus, &TerminalFocusBus::tokenChanged, this, [this] { takeFocusRequest(); });
    connect(&m_model, &TerminalViewerModel::selectedPaneIdChanged, this,
            &TerminalViewerWindowStore::followSelectionWithImages);
    connect(&m_model, &TerminalViewerModel::remoteTargetChanged, this,
            &TerminalViewerWindowStore::followSelectionWithImages);
    connect(&m_model, &TerminalViewerModel::panePickedByPosition, this,
            &TerminalViewerWindowStore::panePickedByPosition);
    connect(&m_model, &TerminalViewerModel::awaitingPaneIdsChanged, this,
            [this] { m_sidebar.setAwaitingPaneIds(m_model.awaitingPaneIds()); });
    m_sidebar.setAwaitingPaneIds(m_model.awaitingPaneIds());
    // A later write of the raw-mode key by other code switches the mode too.
    m_rawMode = storedRawMode();
    // The store's own writes may be reported here as well; applyRawMode then finds the mode
    // unchanged and stops.
    connect(m_defaults.notifier(), &UserDefaultsNotifier::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String(rawModeKey))
            applyRawMode(storedRawMode());
    });
    // The baseline is taken before rosterChanged fills the sidebar, so that the first groups count
    // as a change of content.
    m_lastContent = sidebarContent();
    rosterChanged();
    followSelectionWithImages();
}

// --- Sidebar -------------------------------------------------------------------

TerminalViewerWindowStore::SidebarContent TerminalViewerWindowStore::sidebarContentFor(bool listIsEmpty,
                                                                                       bool searching,
                                                                                       ViewerState::Kind state)
{
    if (!listIsEmpty)
        return SidebarContent::List;
    // An empty list during a search means that nothing matched, so the connection state is not
    // consulted.
    if (searching)
        return SidebarContent::Empty;
    // Reached only with an empty list and no search: Connecting gives Connecting, SignedOut gives
    // Nothing, and StreamingIdle breaks out to Empty.
    switch (state) {
    case ViewerState::Kind::Reconnecting:
    case ViewerState::Kind::LocalAccountUnreachable:
    case ViewerState::Kind::Connecting: return SidebarContent::Connecting;
    case ViewerState::Kind::DaemonNotRunning:
    case ViewerState::Kind::SignedOut:
    case ViewerState::Kind::LocalAccountMismatch: return SidebarContent::Nothing;
    case ViewerState::Kind::NoPanes:
    case ViewerState::Kind::StreamingRunning:
    case ViewerState::Kind::StreamingIdle:
    case ViewerState::Kind::PaneEnded: break;
    }
    return SidebarContent::Empty;
}

TerminalViewerWindowStore::SidebarContent TerminalViewerWindowStore::sidebarContent() const
{
    return sidebarContentFor(m_sidebar.isEmpty(), m_sidebar.isSearching(), m_model.state().kind());
}

void TerminalViewerWindowStore::updateSidebarContent()
{
    if (sidebarContent() == m_lastContent)
        return;
    m_lastContent = sidebarContent();
    Q_EMIT sidebarContentChanged();
}

void TerminalViewerWindowStore::rosterChanged()
{
    const QList<PaneGroup> &groups = m_model.paneList()->groups();
    // The sidebar gets every roster, even when the group ids are the same, since the panes inside
    // a group may differ.
    m_sidebar.setGroups(groups);
    QStringList ids;
    ids.reserve(groups.size());
    for (const PaneGroup &group : groups)
        ids.append(group.id);
    // Only a change in the ids or their order goes further: "a, b" becoming "b, a" counts, a
    // changed pane within "a" does not.
    if (ids == m_groupIds)
        return;
    m_groupIds = ids;
    // After the model has handled the same roster: its first one selects a pane.
    if (!m_didApplyDefaultExpansion)
        QMetaObject::invokeMethod(this, &TerminalViewerWindowStore::applyDefaultExpansionIfNeeded, Qt::QueuedConnection);
}

void TerminalViewerWindowStore::applyDefaultExpansionIfNeeded()
{
    // Several rosters can each queue a call before the first one runs; the later ones stop here.
    if (m_didApplyDefaultExpansion)
        return;
    const auto expanded = PaneSidebarRules::defaultExpandedGroup(m_model.paneList()->groups(), m_model.selectedPaneId());
    // With no group to expand the flag stays false, so the next change of the group ids tries
    // again. Once it is set, later rosters leave the expansion to the user.
    if (!expanded)
        return;
    m_didApplyDefaultExpansion = true;
    m_sidebar.setExpandedGroupId(expanded);
}

void TerminalViewerWindowStore::expandGroupContaining(const QString &paneId)
{
    if (const auto group = PaneSidebarRules::groupContaining(m_model.paneList()->groups(), paneId))
        m_sidebar.setExpandedGroupId(group);
}

void TerminalViewerWindowStore::panePickedByPosition(const QString &paneId)
{
    // The keyboard reaches panes of closed groups too: the row the user
    // cannot see otherwise is shown selected.
    expandGroupContaining(paneId);
    Q_EMIT revealPaneRequested(paneId);
}

// --- Focus requests and returns --------------------------------------------------

bool TerminalViewerWindowStore::takeFocusRequest()
{
    // Read before the model takes the request, as the bus may no longer name the pane afterwards.
    const QString paneId = m_focusBus.requestedPaneIdText();
    if (!m_model.takeFocusRequest(&m_focusBus))
        return false;
    // Taken while another surface shows: the return to this one that follows
    // is the request's own and keeps its pane.
    m_focusTakenWhileAway = !surfaceIsActive();
    expandGroupContaining(paneId);
    return true;
}

void TerminalViewerWindowStore::setSelectedSurface(const QString &surfaceId)
{
    if (surfaceId == m_selectedSurface)
        return;
    m_selectedSurface = surfaceId;
    Q_EMIT surfaceIsActiveChanged();
    if (!surfaceIsActive())
        return;
    // The flag is consumed first. With the operands swapped, a waiting request would skip the
    // exchange, and the stale flag would suppress the restore on a later return.
    const bool requested = std::exchange(m_focusTakenWhileAway, false) || m_focusBus.hasRequest();
    if (!requested)
        m_model.restoreRememberedSelectionOnReturn();
}

void TerminalViewerWindowStore::followSelectionWithImages()
{
    // Runs for a change of pane and of machine alike, so the images follow both; no remote machine
    // is passed as an empty text.
    const auto daemonId = m_model.remoteDaemonId();
    m_images.setTarget(daemonId ? QString::number(*daemonId) : QString(), m_model.selectedPaneIdText());
}

// --- Appearance ------------------------------------------------------------------

void TerminalViewerWindowStore::appeared()
{
    m_appeared = true;
    // Cleared so that a later setWindowShown(true) does not run the appearance a second time.
    m_hiddenWithWindow = false;
    if (!m_model.isStarted())
        m_model.start();
    // Each appearance goes back to raw mode, whatever was stored before.
    setTerminalRawMode(true);
    // Needed besides the call above: applyRawMode tells the model nothing when the mode was
    // already raw.
    m_model.setChatModeActive(!terminalRawMode());
    takeFocusRequest();
}

void TerminalViewerWindowStore::disappeared()
{
    m_appeared = false;
    // The width is handed back while the model has not been stopped yet.
    m_model.handBackWidthOnDisappear();
    m_model.stop();
}

void TerminalViewerWindowStore::setWindowShown(bool shown)
{
    // Only a viewer that was on display is marked for return; one that had already disappeared
    // stays away when the window shows again.
    if (!shown && m_appeared) {
        disappeared();
        m_hiddenWithWindow = true;
    } else if (shown && m_hiddenWithWindow) {
        appeared();
    }
}

// --- Stored settings ---------------------------------------------------------------

bool TerminalViewerWindowStore::storedRawMode() const
{
    // A missing key counts as raw mode.
    return m_defaults.value(QString::fromLatin1(rawModeKey), true).toBool();
}

void TerminalViewerWindowStore::setTerminalRawMode(bool raw)
{
    // Written even when it equals the default: the surface stores what it shows.
    m_defaults.setValue(QString::fromLatin1(rawModeKey), raw);
    applyRawMode(raw);
}

void TerminalViewerWindowStore::applyRawMode(bool raw)
{
    if (raw == m_rawMode)
        return;
    m_rawMode = raw;
    m_model.setChatModeActive(!raw);
    Q_EMIT terminalRawModeChanged();
}

double TerminalViewerWindowStore::sidebarWidth() const
{
    bool ok = false;
    // A missing or non-numeric value leaves ok false and gives the default. The stored width is
    // returned without clamping.
    const double width = m_defaults.value(QString::fromLatin1(sidebarWidthKey)).toDouble(&ok);
    return ok && std::isfinite(width) ? width : defaultSidebarWidth;
}

void TerminalViewerWindowStore::setSidebarWidth(double width)
{
    // Compared with the effective width: setting the default while nothing is stored writes
    // nothing.
    if (!std::isfinite(width) || width == sidebarWidth())
        return;
    m_defaults.setValue(QString::fromLatin1(sidebarWidthKey), width);
    Q_EMIT sidebarWidthChanged();
}

double TerminalViewerWindowStore::clampedSidebarWidth(double width)
{
    // std::clamp would let NaN through, since its comparisons are all false; infinities also give
    // the default, not a limit.
    if (!std::isfinite(width))
        return defaultSidebarWidth;
    return std::clamp(width, minSidebarWidth, maxSidebarWidth);
}

void TerminalViewerWindowStore::dragSidebar(double translation)
{
    // The first call of a drag fixes the starting width, and its presence marks the resize as
    // running.
    if (!m_widthAtDragStart) {
        m_widthAtDragStart = sidebarWidth();
        Q_EMIT isResizingSidebarChanged();
    }
    if (!std::isfinite(translation))
        return;
    // The translation counts from the start of the drag, not from the last call: from 240,
    // translations of 10 and then 25 give 250 and 265, limits permitting.
    setSidebarWidth(std::clamp(*m_widthAtDragStart + translation, minSidebarWidth, maxSidebarWidth));
}

void TerminalViewerWindowStore::endSidebarDrag()
{
    if (!m_widthAtDragStart)
        return;
    // Every drag step has already stored its width, so ending only drops the start; without this
    // the next drag would count from the old one.
    m_widthAtDragStart.reset();
    Q_EMIT isResizingSidebarChanged();
}

void TerminalViewerWindowStore::setFileDropTargeted(bool targeted)
{
    if (targeted == m_fileDropTargeted)
        return;
    m_fileDropTargeted = targeted;
    Q_EMIT isFileDropTargetedChanged();
}
