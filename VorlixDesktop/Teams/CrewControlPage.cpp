/*
 * Turns the manager's roster, the search text, the reader's expand choices and the measured width
 * into the values the view binds to. A new manager, a roster change, a new search text and an
 * expand toggle all end in rebuild(), which works out the cards and counts afresh and then emits
 * rosterChanged. The width takes a path of its own: it only selects layout and density names, so a
 * resize never rebuilds the cards. Card actions are passed on to the manager and do nothing while
 * none is set.
 */
#include "CrewControlPage.h"

#include "CrewCardListModel.h"
#include "CrewControlManager.h"
#include "CrewPageRules.h"

#include <limits>

namespace {

QString densityName(CrewPageRules::Density density)
{
    switch (density) {
    case CrewPageRules::Density::Wide: return QStringLiteral("wide");
    case CrewPageRules::Density::Medium: return QStringLiteral("medium");
    case CrewPageRules::Density::Narrow: return QStringLiteral("narrow");
    case CrewPageRules::Density::Minimal: return QStringLiteral("minimal");
    }
    // Reached only by a value outside the enumerators; leaving out a default case lets the
    // compiler warn when a new density is not handled.
    return {};
}

} // namespace

CrewControlPage::CrewControlPage(QObject *parent)
    : QObject(parent),
      m_cards(new CrewCardListModel(this)),
      m_rosterContentWidth(std::numeric_limits<double>::infinity())
{
}

void CrewControlPage::setManager(CrewControlManager *manager)
{
    if (manager == m_manager)
        return;
    // Without this the previous manager's roster changes would keep rebuilding this page.
    if (m_manager)
        disconnect(m_manager, nullptr, this, nullptr);
    m_manager = manager;
    m_teamForm.setManager(manager);
    m_groupForm.setManager(manager);
    m_routeEditor.setManager(manager);
    m_confirmations.setManager(manager);
    if (m_manager)
        connect(m_manager, &CrewControlManager::crewsChanged, this, &CrewControlPage::rebuild);
    // crewsChanged reports only later changes, so the roster already held is read now; with a null
    // manager this empties the cards and counts.
    rebuild();
    Q_EMIT managerChanged();
}


void CrewControlPage::rebuild()
{
    const QList<CrewInfo> crews = m_manager ? m_manager->crews() : QList<CrewInfo>();
    const QList<CrewInfo> listed = CrewPageRules::listed(crews, m_searchText);
    // Listed teams first, then groups.
    QSet<QString> expanded;
    for (const CrewInfo &entry : listed) {
        // The size passed is that of the whole roster, as in toggleExpanded(), so a search does
        // not alter the count the rule works from.
        if (CrewPageRules::isExpanded(entry.crewId, m_manuallyCollapsed, m_manuallyExpanded, crews.size()))
            expanded.insert(entry.crewId);
    }
    m_cards->setEntries(listed, expanded);
    m_listedCount = int(listed.size());
    // The summary covers the whole roster, while the listed count above covers only what the
    // search left.
    const CrewPageRules::Summary summary = CrewPageRules::summary(crews);
    m_summary = {summary.entries, summary.agents, summary.working};
    Q_EMIT rosterChanged();
}

void CrewControlPage::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    rebuild();
    Q_EMIT searchTextChanged();
}

void CrewControlPage::reportColumnWidth(double width)
{
    // A width of 1048 gives 1000. A width of 48 or less gives 0, which is ignored, so the last
    // usable width stays in force.
    const double inner = std::max(0.0, width - 48);
    if (!(inner > 0) || inner == m_rosterContentWidth)
        return;
    m_rosterContentWidth = inner;
    Q_EMIT rosterContentWidthChanged();
}

QString CrewControlPage::controlsLayout() const
{
    switch (CrewPageRules::controlsLayout(m_rosterContentWidth)) {
    case CrewPageRules::ControlsLayout::Full: return QStringLiteral("full");
    case CrewPageRules::ControlsLayout::Compact: return QStringLiteral("compact");
    case CrewPageRules::ControlsLayout::Bare: return QStringLiteral("bare");
    case CrewPageRules::ControlsLayout::Stacked: return QStringLiteral("stacked");
    }
    return {};
}

QString CrewControlPage::headerDensity() const
{
    return densityName(CrewPageRules::headerDensity(m_rosterContentWidth));
}

QString CrewControlPage::rowDensity() const
{
    return densityName(CrewPageRules::memberRowDensity(m_rosterContentWidth));
}

void CrewControlPage::toggleExpanded(const QString &crewId)
{
    const qsizetype rosterCount = m_manager ? m_manager->crews().size() : 0;
    // The toggle starts from what is shown now, not from set membership, since a card in neither
    // set may be open by default. Adding to one set and removing from the other keeps an id in at
    // most one of them.
    if (CrewPageRules::isExpanded(crewId, m_manuallyCollapsed, m_manuallyExpanded, rosterCount)) {
        m_manuallyCollapsed.insert(crewId);
        m_manuallyExpanded.remove(crewId);
    } else {
        m_manuallyExpanded.insert(crewId);
        m_manuallyCollapsed.remove(crewId);
    }
    rebuild();
}

// --- appearance and the cards' actions ----------------------------------------------

void CrewControlPage::appeared()
{
    if (!m_manager)
        return;
    m_manager->refresh();
    m_teamForm.loadOptions();
}

void CrewControlPage::addAgents(const QString &crewId)
{
    if (!m_manager)
        return;
    // The card passes only an id, so the entry is looked up at the time of the click; if it has
    // left the roster, nothing happens.
    const std::optional<CrewInfo> entry = m_manager->entry(crewId);
    if (!entry)
        return;
    if (entry->isAgentGroup)
        m_manager->addToAgentGroup(*entry);
    else
        m_manager->addWorkers(crewId, 2);
}

void CrewControlPage::stop(const QString &crewId, const QString &paneId)
{
    if (m_manager)
        m_manager->stopTask(crewId, paneId);
}

