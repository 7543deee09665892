#pragma once

#include <SkillInstallerCore/ManagedSkill.h>

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The skills page's cards: the user-facing skills of the catalogue, each with
// its install state as the files show it (or as a preview fixes it), the
// badge that explains a missing or outdated skill, and its menu's first item
// (Install or Reinstall, unavailable for a daemon skill without the daemon).
class SkillCardListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Published by the skills page's store")
public:
    enum class InstallState { Installed, UpdateAvailable, NotInstalled };
    Q_ENUM(InstallState)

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

    explicit SkillCardListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    struct Card {
        ManagedSkill skill;
        InstallState state = InstallState::NotInstalled;
        bool operator==(const Card &) const = default;
    };
    // The cards as the files (and the preview) now show them.
    void update(const QList<Card> &cards, bool daemonAvailable);
    const QList<Card> &cards() const { return m_cards; }

    static InstallState liveState(const ManagedSkill &skill, const std::optional<QString> &base);
    static QString badge(const ManagedSkill &skill, InstallState state, bool daemonAvailable);

private:
    QList<Card> m_cards;
    bool m_daemonAvailable = false;
};
