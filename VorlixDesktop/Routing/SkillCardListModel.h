#pragma once

#include <Foundation/KeyedListModel.h>
#include <SkillInstallerCore/ManagedSkill.h>

#include <QList>
#include <QMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The skills page's cards: the user-facing skills of the catalogue, each with
// its install state as the files show it (or as a preview fixes it), the
// badge that explains a missing or outdated skill, and its menu's first item
// (Install or Reinstall, unavailable for a daemon skill without the daemon).
// Cards are known by their skill's id, so a refresh tells the view only which
// cards changed.
enum class SkillInstallState { Installed, UpdateAvailable, NotInstalled };

// One skill's card: the skill, its install state, and whether the daemon a
// daemon skill needs is there.
struct SkillCard {
    ManagedSkill skill;
    SkillInstallState state = SkillInstallState::NotInstalled;
    bool daemonAvailable = false;
    bool operator==(const SkillCard &) const = default;
};

class SkillCardListModel : public KeyedListModel<SkillCard> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Published by the skills page's store")
public:
    using InstallState = SkillInstallState;

    enum Role {
        IdRole = Qt::UserRole + 1,
        DisplayNameRole,
        SummaryRole,
        TriggersRole,       // joined by " · ", only for a skill the app writes
        InstallStateRole,
        IsInstalledRole,
        BadgeRole,          // the badge's text key, "" for none
        ActionTitleRole,    // "Install" or "Reinstall" (a text key)
        ActionSymbolRole,
        ActionEnabledRole,
    };

    using Card = SkillCard;

    using KeyedListModel::KeyedListModel;

    QHash<int, QByteArray> roleNames() const override;

    // The cards as the files (and the preview) now show them.
    void update(QList<Card> cards, bool daemonAvailable);
    const QList<Card> &cards() const { return rows(); }

    static InstallState liveState(const ManagedSkill &skill, const std::optional<QString> &base);
    static QString badge(const ManagedSkill &skill, InstallState state, bool daemonAvailable);

protected:
    QString keyOf(const Card &card) const override { return card.skill.id; }
    QVariant rowData(const Card &card, int role) const override;
};
