#pragma once

#include <RelayClientCore/InboxMessage.h>

#include <QList>
#include <QString>

#include <optional>

// The display model of a structured report message: a release, a decision,
// an issue, a progress note or another report, cleaned up for display (a
// summary that repeats the title dropped, headed issue sections turned into
// facts, sections and footnotes that only repeat a decision's options or
// state hidden, the recommended and chosen options marked). A plain message,
// or a report with nothing to show, has no card. Pure; any thread.
struct ConversationCard {
    enum class Type { Release, Decision, Issue, Progress, Report };
    enum class DecisionState { Decided, Open, Withdrawn };
    enum class ReleaseState { Other, Released, RolledBack };

    struct Kind {
        Type type = Type::Report;
        // Release: the platform's display name, its state and the state as sent.
        QString platform;
        ReleaseState releaseState = ReleaseState::Other;
        QString releaseStateText;
        // Decision: its state and, when decided, the recorded answer's key.
        DecisionState decision = DecisionState::Open;
        std::optional<QString> decidedKey;
        // Issue: its state label and whether it is confirmed.
        QString issueState;
        bool confirmed = false;
        bool operator==(const Kind &) const = default;
    };

    struct Section {
        std::optional<QString> heading;
        QString content;  // never empty
        bool operator==(const Section &) const = default;
    };

    struct Option {
        QString key;
        QString label;
        std::optional<QString> why;  // never empty
        bool isRecommended = false;
        bool isChosen = false;
        bool operator==(const Option &) const = default;
    };

    Kind kind;
    std::optional<QString> title;
    std::optional<QString> titleDetail;
    std::optional<QString> summary;  // never empty
    QList<Section> sections;
    QList<InboxPayload::Fact> facts;          // no empty value
    QList<InboxPayload::Artifact> artifacts;  // never both label and ref empty
    QList<Option> options;
    std::optional<QString> footnote;  // never empty
    std::optional<QString> decisionDeadline;
    std::optional<double> decisionAnsweredAtMs;
    std::optional<QString> decisionAnsweredDevice;
    std::optional<QString> decisionWithdrawnWhy;

    bool isOpenDecision() const { return kind.type == Type::Decision && kind.decision == DecisionState::Open; }

    bool operator==(const ConversationCard &) const = default;

    // None for a message that is not a structured card or has nothing to show.
    static std::optional<ConversationCard> from(const InboxMessage &message);
    // "macos" → "macOS", "ios" → "iOS", "android" → "Android", else unchanged.
    static QString platformName(const QString &identifier);
};
