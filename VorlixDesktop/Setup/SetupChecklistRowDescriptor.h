#pragma once

#include "SetupChecklistActionKey.h"
#include "SetupChecklistPredicateKey.h"
#include "SetupChecklistState.h"
#include "SetupChecklistVisibilityKey.h"

#include <QMap>
#include <QString>
#include <QStringList>

// One row of the desktop setup checklist: what it observes, what it offers,
// and the string-table keys of its title and of its detail in every state.
struct SetupChecklistRowDescriptor {
    QString id;
    bool required = false;
    bool conditional = false;
    SetupChecklistVisibilityKey visibilityKey = SetupChecklistVisibilityKey::always;
    QString titleKey;
    SetupChecklistPredicateKey predicateKey = SetupChecklistPredicateKey::desktopAccountValidated;
    SetupChecklistActionKey actionKey = SetupChecklistActionKey::openAccountSignIn;
    QString source;
    QStringList refresh;
    QMap<SetupChecklistState, QString> stateDetailKeys;

    bool operator==(const SetupChecklistRowDescriptor &) const = default;
};
