/*
 * Reads a decision card in two stages: the fields are gathered first, then isValid judges how they
 * fit together. A strict reader takes the question and state, and a lenient one over the same
 * object takes most optional fields. Malformed options or a malformed answer are dropped at first,
 * and isValid then decides whether the card can stand without them. Each failure is left on the
 * caller's reader.
 */
#include "InboxDecision.h"

#include <nlohmann/json.hpp>

#include <QSet>

namespace {

// Canonically equivalent texts are the same key; no case folding, no trimming.
QString keyOf(const QString &k)
{
    // U+0065 followed by U+0301 becomes U+00E9, so both spellings of that letter compare equal;
    // QString equality alone would tell them apart.
    return k.normalized(QString::NormalizationForm_C);
}

std::optional<InboxDecision::Option> readOption(JsonReader &reader)
{
    // Keeps a malformed "why" from costing the option, whereas k and label go through the strict
    // reader.
    JsonReader lenient(reader.object(), JsonReader::Mode::Lenient);
    InboxDecision::Option o;
    o.k = reader.requiredString("k");
    o.label = reader.requiredString("label");
    o.why = lenient.optionalString("why");
    if (!reader.ok())
        return std::nullopt;
    return o;
}

std::optional<InboxDecision::Answer> readAnswer(const nlohmann::json &value)
{
    // An explicit null therefore counts as no answer.
    if (!value.is_object())
        return std::nullopt;
    JsonReader reader(value);
    JsonReader lenient(value, JsonReader::Mode::Lenient);
    InboxDecision::Answer a;
    a.k = reader.requiredString("k");
    a.via = lenient.optionalString("via");
    a.atMs = lenient.optionalDouble("atMs");
    a.device = lenient.optionalString("device");
    if (!reader.ok())
        return std::nullopt;
    return a;
}

bool isValid(const InboxDecision &d)
{
    // Trimmed only for the test; the question is stored as it came.
    if (d.question.trimmed().isEmpty() || d.options.isEmpty())
        return false;
    // Each key normalised once: a decision may offer thousands of options.
    QSet<QString> keys;
    keys.reserve(d.options.size());
    for (const auto &o : d.options) {
        if (o.k.isEmpty() || o.label.isEmpty())
            return false;
        // An unchanged size after the insertion means that the key was already there, which
        // rejects the card.
        const qsizetype before = keys.size();
        keys.insert(keyOf(o.k));
        if (keys.size() == before)
            return false;
    }
    auto hasOption = [&](const QString &k) { return keys.contains(keyOf(k)); };
    // Compared in normalised form as well, so a recommendation may be spelled differently from its
    // option.
    if (d.recommended && !hasOption(*d.recommended))
        return false;
    switch (d.state) {
    case InboxDecision::State::Open:
        return !d.answer;
    case InboxDecision::State::Decided:
        // readAnswer lets atMs be absent, but a decided card needs it, above zero, along with a
        // key that is among the options.
        return d.answer && hasOption(d.answer->k) && d.answer->atMs && *d.answer->atMs > 0;
    case InboxDecision::State::Withdrawn:
        // A withdrawn card may carry any answer or none; the checks on question, options and
        // recommendation above still apply.
        return true;
    }
    return false;
}

}  // namespace

std::optional<InboxDecision::State> InboxDecision::stateFromWire(const QString &text)
{
    if (text == QLatin1String("open"))
        return State::Open;
    if (text == QLatin1String("decided"))
        return State::Decided;
    if (text == QLatin1String("withdrawn"))
        return State::Withdrawn;
    return std::nullopt;
}

QString InboxDecision::wireValue(State state)
{
    switch (state) {
    case State::Open:
        return QStringLiteral("open");
    case State::Decided:
        return QStringLiteral("decided");
    case State::Withdrawn:
        return QStringLiteral("withdrawn");
    }
    return {};
}

std::optional<InboxDecision> readInboxDecision(JsonReader &reader)
{
    const nlohmann::json &object = reader.object();
    JsonReader lenient(object, JsonReader::Mode::Lenient);
    InboxDecision d;
    d.key = lenient.optionalString("key");
    d.question = reader.requiredString("question");
    if (!reader.ok())
        return std::nullopt;
    {
        // A missing or malformed list, or one bad option, leaves no options.
        JsonReader optionsReader(object);
        // Uses its own reader so that a failure does not reach the caller's. The card is still
        // lost in the end, because isValid rejects an empty option list.
        auto options = optionsReader.optionalList<InboxDecision::Option>("options", readOption);
        if (options && optionsReader.ok())
            d.options = QList<InboxDecision::Option>(options->begin(), options->end());
    }
    d.recommended = lenient.optionalString("recommended");
    const QString stateText = reader.requiredString("state");
    if (!reader.ok())
        return std::nullopt;
    const auto state = InboxDecision::stateFromWire(stateText);
    if (!state) {
        reader.failAt("state", QStringLiteral("unknown value"));
        return std::nullopt;
    }
    d.state = *state;
    // An answer that does not read is left absent: an open or withdrawn card can still pass, a
    // decided one cannot.
    if (auto it = object.find("answer"); it != object.end())
        d.answer = readAnswer(*it);
    d.deadline = lenient.optionalString("deadline");
    d.withdrawnWhy = lenient.optionalString("withdrawnWhy");
    d.taskId = lenient.optionalString("taskId");
    if (!isValid(d)) {
        // Reported under "options" whichever rule was broken, including those on the question or
        // the answer.
        reader.failAt("options", QStringLiteral("invalid decision"));
        return std::nullopt;
    }
    return d;
}
