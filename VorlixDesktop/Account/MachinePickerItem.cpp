#include "MachinePickerItem.h"

QString MachinePickerItem::menuLabel() const
{
    QString label = title;
    if (isLocal && hostName && !hostName->isEmpty())
        label += QStringLiteral(" — ") + *hostName;
    if (isOnline && !*isOnline)
        label += QStringLiteral(" (offline)");
    return label;
}

QVariantMap MachinePickerItem::toVariant() const
{
    QVariantMap row;
    row.insert(QStringLiteral("id"), qint64(id));
    row.insert(QStringLiteral("title"), title);
    row.insert(QStringLiteral("subtitle"), subtitle);
    row.insert(QStringLiteral("isLocal"), isLocal);
    row.insert(QStringLiteral("isOnline"), isOnline ? QVariant(*isOnline) : QVariant());
    row.insert(QStringLiteral("hostName"), hostName ? QVariant(*hostName) : QVariant());
    row.insert(QStringLiteral("menuLabel"), menuLabel());
    return row;
}
