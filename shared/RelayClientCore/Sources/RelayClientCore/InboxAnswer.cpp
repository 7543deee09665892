/*
 * Translates answer states to and from their wire words and reads an answer from JSON. A bad state
 * fails the reader, while a bad id list only leaves cardIds empty.
 */
#include "InboxAnswer.h"

#include <nlohmann/json.hpp>

#include <array>
#include <utility>

namespace {
// Serves both directions, so a word is written in one place. A state without a row here would read
// as unknown and be written as an empty string; a new row also needs the array size raised.
constexpr std::array<std::pair<InboxAnswer::State, const char *>, 9> kStates{{
    {InboxAnswer::State::Pending, "pending"},
    {InboxAnswer::State::Working, "working"},
    {InboxAnswer::State::Answered, "answered"},
    {InboxAnswer::State::Seen, "seen"},
    {InboxAnswer::State::Declined, "declined"},
    {InboxAnswer::State::Failed, "failed"},
    {InboxAnswer::State::WaitingOnYou, "waiting-on-you"},
    {InboxAnswer::State::NoAnswer, "no-answer"},
    {InboxAnswer::State::NotDelivered, "not-delivered"},
}};
}  // namespace

std::optional<InboxAnswer::State> InboxAnswer::stateFromWire(const QString &text)
{
    // The match is exact, so "Seen" is not accepted for "seen".
    for (const auto &[state, wire] : kStates)
        if (text == QLatin1String(wire))
            return state;
    return std::nullopt;
}

QString InboxAnswer::wireValue(State state)
{
    for (const auto &[s, wire] : kStates)
        if (s == state)
            return QString::fromLatin1(wire);
    return {};
}

std::optional<InboxAnswer> readInboxAnswer(JsonReader &reader)
{
    const QString stateText = reader.requiredString("state");
    if (!reader.ok())
        return std::nullopt;
    const auto state = InboxAnswer::stateFromWire(stateText);
    if (!state) {
        reader.failAt("state", QStringLiteral("unknown value"));
        return std::nullopt;
    }
    InboxAnswer a;
    a.state = *state;
    // Defaulted: a missing, null or malformed list gives no ids.
    const nlohmann::json &object = reader.object();
    if (auto it = object.find("cardIds"); it != object.end() && it->is_array()) {
        // Gathered aside and assigned only if every element is a number: [4, "x"] gives no ids
        // rather than just 4.
        QList<double> ids;
        bool good = true;
        for (const auto &element : *it) {
            if (!element.is_number()) {
                good = false;
                break;
            }
            ids.append(element.get<double>());
        }
        if (good)
            a.cardIds = ids;
    }
    return a;
}
