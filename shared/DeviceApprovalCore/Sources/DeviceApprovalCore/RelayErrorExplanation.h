#pragma once

#include "RelayErrorAction.h"

#include <QString>
#include <QStringList>

// What a relay error means for the user: a stable code, the text key and its
// English sentence, and the step to offer.
struct RelayErrorExplanation {
    QString code;
    QString messageKey;
    QString englishMessage;
    RelayErrorAction action = RelayErrorAction::TryAgain;
    QStringList arguments;

    // englishMessage with its placeholders filled from arguments.
    QString englishSentence() const;

    bool operator==(const RelayErrorExplanation &) const = default;
};
