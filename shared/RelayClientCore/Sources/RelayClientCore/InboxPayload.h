/*
 * Holds the parsed payload as plain values that can be copied and compared. Nearly all fields are
 * optional, because a value that is missing and one that did not read both end as no value, and
 * readInboxPayload still returns the rest. The FromWire functions supply the enum values for card,
 * tone and artifact kind.
 */
#pragma once

#include <RelayClientCore/InboxDecision.h>
#include <WireCore/JsonReader.h>

#include <QList>
#include <QString>

#include <optional>

// Structured content of an Inbox message: summary, sections, facts,
// artifacts, and a decision card or a release card.
struct InboxPayload {
    struct PayloadSection {
        std::optional<QString> heading;
        std::optional<QString> content;
        bool operator==(const PayloadSection &) const = default;
    };

    // Adding a value here also needs a new branch in cardFromWire, or its word reads as no card.
    enum class Card { Decision, Progress, Release };
    enum class Tone { Ok, Warn, Err, Info };

    using Decision = InboxDecision;

    struct Release {
        QString platform;
        QString version;
        QString build;
        QString state;
        bool operator==(const Release &) const = default;
    };

    struct Fact {
        QString label;
        QString value;
        // Empty both when no tone was sent and when the word is unknown.
        std::optional<Tone> tone;
        std::optional<QString> link;
        bool operator==(const Fact &) const = default;
    };

    struct Artifact {
        enum class Kind { Path, Commit, Release, Task, Link };
        QString label;
        QString ref;
        std::optional<QString> href;
        std::optional<Kind> kind;
        bool operator==(const Artifact &) const = default;
    };

    std::optional<QString> summary;
    // An absent list and an empty list are different values, and the comparison below tells them
    // apart.
    std::optional<QList<PayloadSection>> sections;
    std::optional<QString> footnote;
    std::optional<double> re;
    std::optional<Card> card;
    std::optional<Decision> decision;
    std::optional<Release> release;
    std::optional<QList<Fact>> facts;
    std::optional<QList<Artifact>> artifacts;
    std::optional<QString> dedupKey;

    bool operator==(const InboxPayload &) const = default;

    static std::optional<Card> cardFromWire(const QString &text);
    static std::optional<Tone> toneFromWire(const QString &text);
    static std::optional<Artifact::Kind> artifactKindFromWire(const QString &text);
};

// Reads with a strict reader; fails on `summary`, `sections` or `footnote`.
std::optional<InboxPayload> readInboxPayload(JsonReader &reader);
