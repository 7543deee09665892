// What agents write, read as the Inbox reads it: arbitrary bytes as a report
// message (its card, and whether its decision can be answered), its text as a
// decision deadline, and as a file name the relay gives. A card's kept texts
// are never empty, and a reduced file name is one plain name.
#include <Inbox/ConversationCard.h>
#include <Inbox/DecisionBlockRules.h>
#include <Inbox/DecisionDeadline.h>
#include <Inbox/InboxDownloads.h>
#include <RelayClientCore/InboxMessage.h>

#include <nlohmann/json.hpp>

#include <QTimeZone>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    static const QTimeZone berlin("Europe/Berlin");
    (void)DecisionDeadline::parseZoned(text);
    (void)DecisionDeadline::parseLocal(text, berlin);
    (void)DecisionDeadline::parseLegacy(text, berlin);

    if (const auto name = InboxDownloads::safeName(text)) {
        if (name->isEmpty() || name->contains(QLatin1Char('/')) || name->contains(QLatin1Char('\\'))
            || name->startsWith(QLatin1Char('.')))
            std::abort();
    }

    const nlohmann::json value = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return 0;
    JsonReader reader(value);
    const auto message = readInboxMessage(reader);
    if (!message)
        return 0;
    const auto card = ConversationCard::from(*message);
    if (!card)
        return 0;
    if ((card->summary && card->summary->isEmpty()) || (card->footnote && card->footnote->isEmpty()))
        std::abort();
    for (const auto &section : card->sections) {
        if (section.content.isEmpty())
            std::abort();
    }
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000000, berlin);
    (void)DecisionBlockRules::canAnswer(*card, true, std::nullopt, now, berlin);
    (void)DecisionBlockRules::serverLine(*card, std::nullopt, now, berlin);
    return 0;
}
