#pragma once

#include <RelayClientCore/RoutingAgentKind.h>
#include <RelayClientCore/RoutingConfig.h>

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The routing rules of each agent kind routing can target, one row per kind
// in their fixed order (claude, cursor, codex, agy, codebuddy, opencode): on
// or off, weight, highest task difficulty, and whether it is the main agent.
// A kind the rules leave out shows weight 0, standard, off.
class RoutingAgentListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Published by a routing store")
public:
    enum Role {
        KindRole = Qt::UserRole + 1,  // the raw value ("codebuddy")
        LabelRole,                    // "CodeBuddy"
        EnabledRole,
        WeightRole,
        MaxDifficultyRole,            // "light", "standard", "heavy"
        DifficultyLabelKeyRole,       // the difficulty's text key ("routing.difficulty.heavy")
        IsMainRole,
    };

    explicit RoutingAgentListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setConfig(const std::optional<RoutingConfig> &config);
    // The rules of one kind as shown (the fallback when the rules have none).
    static RoutingAgentConfig agentConfig(const std::optional<RoutingConfig> &config, RoutingAgentKind kind);

private:
    std::optional<RoutingConfig> m_config;
};
