/*
 * Hands each storage row's fields to QML under named roles; the key, texts and fraction go out as
 * they were built, with no wording or formatting done here.
 */
#include "StorageRowListModel.h"

StorageRowListModel::StorageRowListModel(QObject *parent) : KeyedListModel(parent) {}

QVariant StorageRowListModel::rowData(const Row &row, int role) const
{
    switch (role) {
    case KeyRole: return row.key;
    case LabelRole: return row.label;
    case SymbolRole: return row.symbol;
    case SizeRole: return row.sizeText;
    case ReclaimableRole: return row.reclaimableText;
    case FractionRole: return row.fraction;
    // The scoped enum goes out as a plain int, equal to the matching Progress value the header
    // exposes to views.
    case ProgressRole: return int(row.progress);
    case MutedRole: return row.muted;
    default: return {};
    }
}

QHash<int, QByteArray> StorageRowListModel::roleNames() const
{
    return {{KeyRole, "key"},           {LabelRole, "label"},       {SymbolRole, "symbol"},
            {SizeRole, "sizeText"},     {ReclaimableRole, "reclaimableText"}, {FractionRole, "fraction"},
            {ProgressRole, "progress"}, {MutedRole, "muted"}};
}
