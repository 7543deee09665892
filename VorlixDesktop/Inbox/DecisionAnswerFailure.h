#pragma once

#include <RelayClientCore/InboxDecision.h>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class RelayFailure;

// Why an attempt to answer a decision card failed; the card words each kind.
namespace DecisionAnswerFailure {
Q_NAMESPACE
QML_ELEMENT

enum class Kind { Offline, AlreadyDecided, Withdrawn, Expired, Timeout, Unavailable };
Q_ENUM_NS(Kind)

// The localisation key of the card's failure line.
QString textKey(Kind kind);

// What a refused or failed answer post records: its kind, or none when the
// card is to be read again first (the relay says it is no longer open) and
// the card's state then decides.
std::optional<Kind> classify(const RelayFailure &failure);
// The kind after that re-read: decided, withdrawn, else unavailable.
Kind afterReread(std::optional<InboxDecision::State> state);

} // namespace DecisionAnswerFailure
