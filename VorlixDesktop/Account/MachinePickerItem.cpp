/*
 * Builds a machine's menu text; an unknown online state adds no "(offline)".
 */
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
