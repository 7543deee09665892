#pragma once

#include "RelayErrorAction.h"
#include "RelayErrorExplanation.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Turns a relay error text into an explanation, by a fixed ordered rule table
// (the first rule whose needle occurs in the lower-cased text wins).
namespace RelayErrorExplainer {

struct Wording {
    QString key;
    QString english;
    RelayErrorAction action;
};

struct Rule {
    QString code;
    QString needle;  // lower case
    Wording registered;                   // also used when there is no unregistered wording
    std::optional<Wording> unregistered;  // for a Mac not registered with the account
};

const QList<Rule> &rules();

// Nothing when no rule matches (the caller shows the raw text).
std::optional<RelayErrorExplanation> explain(const QString &errorText, bool thisMacIsRegistered);

// Fills "%@" (next argument) and "%1$@", "%2$@", ... (argument by position);
// "%%" is a percent sign. A placeholder past the end of the arguments, and any
// other "%" sequence, is left as written.
QString fill(const QString &templateText, const QStringList &arguments);

// Every message key of the table with its English sentence (10 entries).
QMap<QString, QString> allMessages();

} // namespace RelayErrorExplainer
