/*
 * Presents the tag registry as a read-only list. A row number picks a key from the ordered keys,
 * and the key picks the record that each role reads from. The model keeps no rows of its own and
 * never signals a change.
 */
#include "RoutingTagListModel.h"

#include <RelayClientCore/TagPoolRegistry.h>

#include <QStringList>

RoutingTagListModel::RoutingTagListModel(QObject *parent) : QAbstractListModel(parent) {}

int RoutingTagListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(TagPoolRegistry::orderedKeys().size());
}

QVariant RoutingTagListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // The bounds check above has to come first, because at() requires an index inside the list.
    const TagRecord &record = TagPoolRegistry::record(TagPoolRegistry::orderedKeys().at(index.row()));
    switch (role) {
    case KeyRole: return TagKeys::rawValue(record.key);
    case LabelRole: return record.label;
    case DefinitionRole: return record.definition;
    case PreferredKindsRole: {
        QStringList labels;
        for (const PreferredAgentKind kind : record.preferredKinds)
            labels << PreferredAgentKinds::label(kind);
        // The arrows stand only between labels: a single preferred kind shows without one, and a
        // tag with none gives an empty text.
        return labels.join(QStringLiteral(" \u2192 "));
    }
    default: return {};
    }
}

QHash<int, QByteArray> RoutingTagListModel::roleNames() const
{
    return {{KeyRole, "key"}, {LabelRole, "label"}, {DefinitionRole, "definition"}, {PreferredKindsRole, "preferredKinds"}};
}
