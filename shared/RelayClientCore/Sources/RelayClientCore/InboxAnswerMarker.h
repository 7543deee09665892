#pragma once

#include <RelayClientCore/InboxMessage.h>
#include <RelayClientCore/InboxThread.h>

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// What became of a reply the user sent, as the label drawn under it; where a
// message jumps to (a reply to the card it answers, a report to the question
// it answers); and how many items of a thread wait on the user. Pure rules
// over the Inbox records, the same for every client that draws them.
namespace InboxAnswerMarker {

enum class Tone { Muted, Attention, Error };

struct Marker {
    QString labelKey;     // localisation key of the label
    QString systemImage;  // symbol drawn before it
    Tone tone = Tone::Muted;
    bool operator==(const Marker &) const = default;
};

// None for incoming messages, failed replies, replies without an answer and
// pending ones.
std::optional<Marker> marker(const InboxMessage &message);

// The id to scroll to from `message`, chosen among `loaded`: a report's "re"
// when that message is loaded; for a reply with an answer, the last of its
// card ids that is loaded. None otherwise.
std::optional<double> jumpTarget(const InboxMessage &message, const QList<InboxMessage> &loaded);

// 0 for an ended thread and for a missing or negative count.
int64_t waitingCount(const InboxThread &thread);

} // namespace InboxAnswerMarker
