#pragma once

#include <QObject>

// Writes a published field only when the new value differs, then emits its
// change signal; true when it changed. A poll that finds nothing new so
// notifies no view.
template <typename Owner, typename T>
bool publishChanged(Owner *owner, T &field, const T &value, void (Owner::*changed)())
{
    if (field == value)
        return false;
    field = value;
    Q_EMIT(owner->*changed)();
    return true;
}
