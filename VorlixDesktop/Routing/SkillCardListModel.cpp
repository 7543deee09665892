/*
 * Works out how each skill card looks from the skill, its install state and whether the daemon is
 * available. liveState() asks the installer about the skill, while badge() and rowData() work only
 * from values already in the card, so painting a row makes no installer call. update() stamps the
 * daemon's availability on the cards before they become the rows.
 */
#include "SkillCardListModel.h"

#include <SkillInstallerCore/SkillInstaller.h>

SkillCardListModel::InstallState SkillCardListModel::liveState(const ManagedSkill &skill,
                                                               const std::optional<QString> &base)
{
    if (!SkillInstaller::isSkillInstalled(skill.id, base))
        return InstallState::NotInstalled;
    if (skill.installedBy == SkillInstallSource::App) {
        // Only skills installed by the app are compared by version. A recorded 2 against a current
        // 3 offers an update; a recorded 3, or no recorded version, counts as installed.
        const std::optional<int64_t> recorded = SkillInstaller::installedVersion(skill.id, base);
        if (recorded && *recorded < skill.version)
            return InstallState::UpdateAvailable;
    }
    return InstallState::Installed;
}

QString SkillCardListModel::badge(const ManagedSkill &skill, InstallState state, bool daemonAvailable)
{
    switch (state) {
    case InstallState::Installed: return {};
    case InstallState::UpdateAvailable: return QStringLiteral("Update available");
    case InstallState::NotInstalled:
        // The daemon matters to the badge only while the skill is missing; an installed one shows
        // no badge even when the daemon is away.
        if (skill.installedBy == SkillInstallSource::Daemon && !daemonAvailable)
            return QStringLiteral("Needs Vorlix daemon");
        return QStringLiteral("Not installed");
    }
    return {};
}

QVariant SkillCardListModel::rowData(const Card &card, int role) const
{
    const ManagedSkill &skill = card.skill;
    // A skill with an update available counts as installed, so its button reads "Reinstall" and
    // the badge alone tells of the update.
    const bool installed = card.state != InstallState::NotInstalled;
    switch (role) {
    case IdRole: return skill.id;
    case DisplayNameRole: return skill.displayName;
    case SummaryRole: return skill.summary;
    case TriggersRole:
        return skill.installedBy == SkillInstallSource::App ? skill.triggers.join(QStringLiteral(" \u00B7 ")) : QString();
    case InstallStateRole: return QVariant::fromValue(card.state);
    case IsInstalledRole: return installed;
    case BadgeRole: return badge(skill, card.state, card.daemonAvailable);
    case ActionTitleRole: return installed ? QStringLiteral("Reinstall") : QStringLiteral("Install");
    case ActionSymbolRole: return installed ? QStringLiteral("arrow.clockwise") : QStringLiteral("arrow.down.circle");
    // Stricter than the badge: a daemon skill cannot be reinstalled either while the daemon is
    // away.
    case ActionEnabledRole: return !(skill.installedBy == SkillInstallSource::Daemon && !card.daemonAvailable);
    default: return {};
    }
}

QHash<int, QByteArray> SkillCardListModel::roleNames() const
{
    return {{IdRole, "skillId"},           {DisplayNameRole, "displayName"},   {SummaryRole, "summary"},
            {TriggersRole, "triggers"},       {InstallStateRole, "installState"}, {IsInstalledRole, "isInstalled"},
            {BadgeRole, "badge"},             {ActionTitleRole, "actionTitle"},   {ActionSymbolRole, "actionSymbol"},
            {ActionEnabledRole, "actionEnabled"}};
}

void SkillCardListModel::update(QList<Card> cards, bool daemonAvailable)
{
    // rowData() sees one card at a time, so each carries its own copy of the flag. The list was
    // taken by value, so the caller's cards stay unchanged.
    for (Card &card : cards)
        card.daemonAvailable = daemonAvailable;
    setRows(cards);
}
