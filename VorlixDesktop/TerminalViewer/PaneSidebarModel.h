#pragma once

#include <Foundation/KeyedListModel.h>
#include <Panes/PaneRosterModel.h>
#include <TerminalViewerCore/PaneGroup.h>

#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One item of the sidebar's list: a group's header or one of its rows, by
// their place in the filtered groups, known by "h:<group>" or "r:<pane>".
struct PaneSidebarItem {
    int group = 0;
    int row = -1;  // -1: the group's header
    QString key;
    bool operator==(const PaneSidebarItem &) const = default;
};

// The pane sidebar's list: one header item per group the search keeps,
// followed by the group's rows while the group is open (the one expanded
// group, or every group while searching). Headers and rows are items of one
// list, so headers scroll with the rows. Changes insert and remove only the
// items that came or went, so rows animate in and out. A row tells whether
// its pane waits for the user, a header how many of its panes do, so a
// prompt shows also in a closed group. Labels, titles and locations come
// from the panes: show them as plain text. Main thread.
class PaneSidebarModel : public KeyedListModel<PaneSidebarItem> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the Live Terminal surface")
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY searchTextChanged)
    // "" when no group is expanded.
    Q_PROPERTY(QString expandedGroupId READ expandedGroupIdText NOTIFY expandedGroupIdChanged)
    // No group survives the search (or there is none at all).
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY isEmptyChanged)
public:
    enum class ItemKind { Header, Row };
    Q_ENUM(ItemKind)
    // A row's fields have the roster model's roles and names (paneId,
    // label, ...), the group's too (groupId, groupTitle,
    // groupRunningCount); these are the sidebar's own.
    enum Role {
        KindRole = PaneRosterModel::GroupIndexRole + 1,
        CountRole,
        GroupIsStaleRole,
        IsCollapsedRole,
        AvatarKindRole,
        IsAwaitingRole,
        GroupAwaitingCountRole,
    };
    Q_ENUM(Role)

    explicit PaneSidebarModel(QObject *parent = nullptr);

    // The roster, unfiltered.
    void setGroups(const QList<PaneGroup> &groups);
    const QList<PaneGroup> &groups() const { return m_groups; }
    // The groups the sidebar lists.
    const QList<PaneGroup> &filteredGroups() const { return m_filtered; }

    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    bool isSearching() const;
    bool isEmpty() const { return m_filtered.isEmpty(); }

    const std::optional<QString> &expandedGroupId() const { return m_expanded; }
    QString expandedGroupIdText() const { return m_expanded.value_or(QString()); }
    void setExpandedGroupId(const std::optional<QString> &groupId);
    // Collapses the group when it is the expanded one, else expands it.
    Q_INVOKABLE void toggleGroup(const QString &groupId);

    // The panes whose agent waits for the user.
    void setAwaitingPaneIds(const QSet<QString> &paneIds);
    const QSet<QString> &awaitingPaneIds() const { return m_awaiting; }
    // The list index of the pane's row; -1 when the list does not show it.
    Q_INVOKABLE int indexOfPane(const QString &paneId) const;
    // The row of the group's header, or -1.
    Q_INVOKABLE int indexOfGroup(const QString &groupId) const;

    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void searchTextChanged();
    void expandedGroupIdChanged();
    void isEmptyChanged();

protected:
    QString keyOf(const PaneSidebarItem &item) const override { return item.key; }
    QVariant rowData(const PaneSidebarItem &item, int role) const override;

private:
    using Item = PaneSidebarItem;
    void rebuild();
    QList<Item> itemsFor(const QList<PaneGroup> &groups) const;

    QList<PaneGroup> m_groups;
    QList<PaneGroup> m_filtered;
    QString m_searchText;
    std::optional<QString> m_expanded;
    QSet<QString> m_awaiting;
};
