/*
 * Exposes the constant key table to QML as a flat list, with one role for each text a row carries.
 * The rows stay the same for the whole run, so the model has no change signals to send.
 */
#include "ComposerNavKeyModel.h"

#include "ComposerNavKey.h"

int ComposerNavKeyModel::rowCount(const QModelIndex &parent) const
{
    // A list's items have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(ComposerNavKeys::all().size());
}

QVariant ComposerNavKeyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ComposerNavKeys::Info &row = ComposerNavKeys::all()[size_t(index.row())];
    switch (role) {
    case KeyNameRole:
        return QString::fromLatin1(row.keyName);
    case SymbolRole:
        return QString::fromLatin1(row.symbol);
    case AccessibleNameRole:
        return QString::fromUtf8(row.accessibilityLabel);
    case HelpTextRole:
        // The help texts hold arrows and a dash outside Latin-1, so they are decoded as UTF-8.
        return QString::fromUtf8(row.helpText);
    case RawValueRole:
        return QString::fromLatin1(row.rawValue);
    default:
        return {};
    }
}

QHash<int, QByteArray> ComposerNavKeyModel::roleNames() const
{
    return {{KeyNameRole, "keyName"},
            {SymbolRole, "symbol"},
            {AccessibleNameRole, "accessibleName"},
            {HelpTextRole, "helpText"},
            {RawValueRole, "rawValue"}};
}
