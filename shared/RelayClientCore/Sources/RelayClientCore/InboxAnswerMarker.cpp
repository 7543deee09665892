/*
 * Derives what the Inbox shows around a message or thread from the records alone, keeping no
 * state. The functions do not call each other. Missing data gives an absent result or 0, so
 * callers need no checks of their own beforehand.
 */
#include "InboxAnswerMarker.h"

#include <QSet>

namespace InboxAnswerMarker {

std::optional<Marker> marker(const InboxMessage &message)
{
    if (message.direction != InboxMessage::Direction::Out || message.isFailed || !message.answer)
        return std::nullopt;
    using State = InboxAnswer::State;
    const auto make = [](const char *key, const char *image, Tone tone) {
        return Marker{QString::fromLatin1(key), QString::fromLatin1(image), tone};
    };
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a state is added. The return after the switch covers values outside the enum.
    switch (message.answer->state) {
    case State::Pending:
        return std::nullopt;
    case State::Working:
        return make("macos.inbox_view.answer_working", "hourglass", Tone::Muted);
    case State::Answered:
        return make("macos.inbox_view.answer_answered", "checkmark.circle", Tone::Muted);
    case State::Seen:
        return make("macos.inbox_view.answer_seen", "eye", Tone::Muted);
    case State::Declined:
        return make("macos.inbox_view.answer_declined", "xmark.circle", Tone::Muted);
    case State::Failed:
        return make("macos.inbox_view.answer_failed", "exclamationmark.triangle", Tone::Error);
    case State::WaitingOnYou:
        return make("macos.inbox_view.answer_waiting_on_you", "arrowshape.turn.up.left", Tone::Attention);
    case State::NoAnswer:
        return make("macos.inbox_view.answer_no_answer", "clock", Tone::Attention);
    case State::NotDelivered:
        return make("macos.inbox_view.answer_not_delivered", "exclamationmark.circle", Tone::Error);
    }
    return std::nullopt;
}

std::optional<double> jumpTarget(const InboxMessage &message, const QList<InboxMessage> &loaded)
{
    // Built once, so that testing many card ids does not scan the loaded messages each time.
    QSet<double> ids;
    for (const InboxMessage &m : loaded)
        ids.insert(m.id == 0 ? 0.0 : m.id);  // -0 and 0 are one id
    // Folds zero the same way as the insertion above, so that both sides agree.
    const auto isLoaded = [&](double id) { return ids.contains(id == 0 ? 0.0 : id); };
    // A report is settled here whatever its direction and never falls back to the card ids of an
    // answer.
    if (message.kind == InboxMessage::MessageKind::Report) {
        if (message.payload && message.payload->re && isLoaded(*message.payload->re))
            return *message.payload->re;
        return std::nullopt;
    }
    if (message.direction != InboxMessage::Direction::Out || !message.answer)
        return std::nullopt;
    const QList<double> &cards = message.answer->cardIds;
    // Searched from the end, so the last loaded id wins: for cards 3, 7 and 9 with only 3 and 7
    // loaded, the target is 7.
    for (qsizetype i = cards.size() - 1; i >= 0; --i) {
        if (isLoaded(cards.at(i)))
            return cards.at(i);
    }
    return std::nullopt;
}

int64_t waitingCount(const InboxThread &thread)
{
    // The end of a thread outweighs its count: an ended thread that still carries 2 gives 0.
    if (thread.isEnded())
        return 0;
    if (!thread.waitingCount || *thread.waitingCount < 0)
        return 0;
    return *thread.waitingCount;
}

} // namespace InboxAnswerMarker
