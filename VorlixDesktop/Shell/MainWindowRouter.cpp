/*
 * Keeps the selected surface and a stack of ids that pushed pages return to, and answers lookups
 * about pages from the surface registry. present resolves an id, pushes or clears the stack and
 * then selects; goBack pops the stack and selects what it popped. Both go through the setters,
 * which signal only real changes and store the value before they signal.
 */
#include "MainWindowRouter.h"

#include <Foundation/QmlStores.h>

#include "SurfaceRegistry.h"
#include "VorlixSurface.h"

#include <Foundation/LanguageManager.h>

namespace {
const QString liveTerminal = QStringLiteral("terminal-viewer");
} // namespace


MainWindowRouter *MainWindowRouter::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<MainWindowRouter>(engine);
}

// The models are children of the router and live as long as it does. The combined one lists the
// surfaces first, then the setup rows.
MainWindowRouter::MainWindowRouter(QObject *parent)
    : QObject(parent), m_surfaces(new SurfaceListModel(VorlixSurface::surfaces(), this)),
      m_setupSurfaces(new SurfaceListModel(VorlixSurface::setup(), this)),
      m_allSurfaces(new SurfaceListModel(VorlixSurface::surfaces() + VorlixSurface::setup(), this))
{
}

const QSet<QString> &MainWindowRouter::extraSurfaceIDs()
{
    // Built from the registry on first use and kept from then on.
    static const QSet<QString> ids = [] {
        QSet<QString> pushed;
        for (const SurfaceRegistry::Entry &entry : SurfaceRegistry::entries())
            if (entry.surface.section == VorlixSurface::Section::pushed)
                pushed.insert(entry.surface.id);
        return pushed;
    }();
    return ids;
}

bool MainWindowRouter::isRoutable(const QString &id)
{
    return SurfaceRegistry::resolve(id) != nullptr;
}

void MainWindowRouter::setSelectedSurface(const QString &id)
{
    if (id == m_selected)
        return;
    m_selected = id;
    // The back destination depends on the selection as well as on the path, so both setters
    // announce it. Here it goes out before the selection signal.
    Q_EMIT backDestinationChanged();
    Q_EMIT selectedSurfaceChanged();
}

void MainWindowRouter::setReturnPath(const QStringList &path)
{
    if (path == m_returnPath)
        return;
    m_returnPath = path;
    Q_EMIT returnPathChanged();
    Q_EMIT backDestinationChanged();
}

void MainWindowRouter::setSettingsTab(const QString &tab)
{
    if (tab == m_settingsTab)
        return;
    m_settingsTab = tab;
    Q_EMIT settingsTabChanged();
}

std::optional<QString> MainWindowRouter::backDestination() const
{
    // A path written directly has no effect on the destination while an ordinary surface is shown.
    if (!showsPushedPage())
        return std::nullopt;
    // A pushed page reached without a path, as by a direct write of the selection, leads back to
    // the terminal.
    return m_returnPath.isEmpty() ? liveTerminal : m_returnPath.constLast();
}

void MainWindowRouter::present(const QString &id)
{
    const SurfaceRegistry::Entry *entry = SurfaceRegistry::resolve(id);
    // An alias becomes its surface's own id, and an unknown id falls back to the terminal, so the
    // comparison and the stack below work on resolved ids.
    const QString target = entry ? entry->surface.id : liveTerminal;
    Q_EMIT surfaceRequested(target);
    if (target == m_selected)
        return;
    // The return path changes first, so observers of the new surface already
    // see where its back button leads.
    QStringList path = m_returnPath;
    // From terminal-viewer, presenting sign-in makes the path [terminal-viewer]; a second pushed
    // page from there makes it [terminal-viewer, sign-in]. Presenting an ordinary surface empties
    // it.
    if (extraSurfaceIDs().contains(target))
        path.append(m_selected);
    else
        path.clear();
    setReturnPath(path);
    setSelectedSurface(target);
}

void MainWindowRouter::show(SurfaceRegistry::Page page)
{
    present(SurfaceRegistry::entry(page).surface.id);
}

void MainWindowRouter::goBack()
{
    if (!showsPushedPage())
        return;
    QStringList path = m_returnPath;
    // With the path [terminal-viewer, sign-in], this selects sign-in and leaves [terminal-viewer]
    // for the next step back. Unlike present, it does not emit surfaceRequested.
    const QString destination = path.isEmpty() ? liveTerminal : path.takeLast();
    setReturnPath(path);
    setSelectedSurface(destination);
}

QString MainWindowRouter::titleFor(const QString &id) const
{
    const auto surface = VorlixSurface::find(id);
    return surface ? LanguageManager::text(surface->title) : id;
}

QString MainWindowRouter::originTitle() const
{
    const auto destination = backDestination();
    if (!destination)
        return {};
    // These two destinations take their label from fixed text keys instead of a surface row.
    if (*destination == QLatin1String("settings"))
        return LanguageManager::text(QStringLiteral("macos.settings_view.settings"));
    if (*destination == QLatin1String("sign-in"))
        return LanguageManager::text(QStringLiteral("macos.account_sign_in_page.sign_in"));
    return titleFor(*destination);
}

QString MainWindowRouter::pageTitleKey(const QString &id) const
{
    const SurfaceRegistry::Entry *entry = SurfaceRegistry::resolve(id);
    // An unknown id gives an empty key, which pageTitle passes on as an empty title without a text
    // lookup.
    return entry ? entry->surface.title : QString();
}

QString MainWindowRouter::pageTitle(const QString &id) const
{
    const QString key = pageTitleKey(id);
    return key.isEmpty() ? QString() : LanguageManager::text(key);
}

QString MainWindowRouter::pageSymbol(const QString &id) const
{
    const SurfaceRegistry::Entry *entry = SurfaceRegistry::resolve(id);
    return entry ? entry->surface.systemImage : QString();
}

QString MainWindowRouter::pageId(const QString &id) const
{
    const SurfaceRegistry::Entry *entry = SurfaceRegistry::resolve(id);
    return entry ? entry->surface.id : id;
}

QString MainWindowRouter::pageSource(const QString &id) const
{
    return SurfaceRegistry::pageSource(id);
}

QStringList MainWindowRouter::pageIds()
{
    QStringList ids;
    // Entries without a page of their own are left out, so the host is not asked to load them.
    for (const SurfaceRegistry::Entry &entry : SurfaceRegistry::entries())
        if (!entry.page.isEmpty())
            ids << entry.surface.id;
    return ids;
}
