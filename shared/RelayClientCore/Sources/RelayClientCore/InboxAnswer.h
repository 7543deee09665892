#pragma once

#include <WireCore/JsonReader.h>

#include <QList>
#include <QString>

#include <optional>

// The relay's report on what became of a message the user sent.
struct InboxAnswer {
    enum class State { Pending, Working, Answered, Seen, Declined, Failed, WaitingOnYou, NoAnswer, NotDelivered };

    State state = State::Pending;
    QList<double> cardIds;  // ids of the messages this one answers

    bool operator==(const InboxAnswer &) const = default;

    static std::optional<State> stateFromWire(const QString &text);
    static QString wireValue(State state);
};

// Reads with a strict reader; fails on a missing or unknown `state`.
std::optional<InboxAnswer> readInboxAnswer(JsonReader &reader);
