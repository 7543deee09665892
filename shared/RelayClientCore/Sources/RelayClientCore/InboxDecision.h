#pragma once

#include <WireCore/JsonReader.h>

#include <QList>
#include <QString>

#include <optional>

// A decision card: a question put to the user with a closed set of options.
// Reading applies the validity rule; a card that breaks it does not read.
struct InboxDecision {
    struct Option {
        QString k;
        QString label;
        std::optional<QString> why;
        bool operator==(const Option &) const = default;
    };

    struct Answer {
        QString k;
        std::optional<QString> via;
        std::optional<double> atMs;
        std::optional<QString> device;
        bool operator==(const Answer &) const = default;
    };

    enum class State { Open, Decided, Withdrawn };

    std::optional<QString> key;
    QString question;
    QList<Option> options;
    std::optional<QString> recommended;
    State state = State::Open;
    std::optional<Answer> answer;
    std::optional<QString> deadline;
    std::optional<QString> withdrawnWhy;
    std::optional<QString> taskId;

    bool operator==(const InboxDecision &) const = default;

    static std::optional<State> stateFromWire(const QString &text);
    static QString wireValue(State state);
};

// Reads with a strict reader; fails on `question`, `state` or the validity rule.
std::optional<InboxDecision> readInboxDecision(JsonReader &reader);
