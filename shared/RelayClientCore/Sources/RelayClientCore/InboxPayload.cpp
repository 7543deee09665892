/*
 * Reads the structured part of an Inbox message from JSON, with two grades of strictness.
 * readInboxPayload takes the summary, sections and footnote through the caller's reader, where a
 * failure rejects the whole payload. The remaining fields go through lenient readers or through
 * separate readers whose errors stay local, so a bad one is just left without a value. The small
 * read functions handle one nested record each and are passed to the list and object helpers, and
 * the FromWire functions turn words into enum values.
 */
#include "InboxPayload.h"

#include <nlohmann/json.hpp>

namespace {

// Bridges the reader's std::vector to the QList the structs hold. The elements are moved, so the
// vector passed in must not be used for its contents afterwards.
template <typename T>
QList<T> toList(std::vector<T> &&v)
{
    return QList<T>(std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
}

// Both fields are optional, so a section with neither still reads. A failure here belongs to the
// strict part and costs the whole payload.
std::optional<InboxPayload::PayloadSection> readSection(JsonReader &reader)
{
    InboxPayload::PayloadSection s;
    s.heading = reader.optionalString("heading");
    s.content = reader.optionalString("content");
    if (!reader.ok())
        return std::nullopt;
    return s;
}

std::optional<InboxPayload::Release> readRelease(JsonReader &reader)
{
    InboxPayload::Release r;
    r.platform = reader.requiredString("platform");
    r.version = reader.requiredString("version");
    r.build = reader.requiredString("build");
    r.state = reader.requiredString("state");
    if (!reader.ok())
        return std::nullopt;
    return r;
}

// Label and value are required and go through the given reader. Tone and link use a second reader
// over the same object whose state is not checked, so a bad tone cannot lose the fact, and an
// unknown tone word leaves the tone empty.
std::optional<InboxPayload::Fact> readFact(JsonReader &reader)
{
    JsonReader lenient(reader.object(), JsonReader::Mode::Lenient);
    InboxPayload::Fact f;
    f.label = reader.requiredString("label");
    f.value = reader.requiredString("value");
    if (auto tone = lenient.optionalString("tone"))
        f.tone = InboxPayload::toneFromWire(*tone);
    f.link = lenient.optionalString("link");
    if (!reader.ok())
        return std::nullopt;
    return f;
}

// Same split as readFact: label and ref decide whether the artifact reads, while href and kind can
// only end up empty.
std::optional<InboxPayload::Artifact> readArtifact(JsonReader &reader)
{
    JsonReader lenient(reader.object(), JsonReader::Mode::Lenient);
    InboxPayload::Artifact a;
    a.label = reader.requiredString("label");
    a.ref = reader.requiredString("ref");
    a.href = lenient.optionalString("href");
    if (auto kind = lenient.optionalString("kind"))
        a.kind = InboxPayload::artifactKindFromWire(*kind);
    if (!reader.ok())
        return std::nullopt;
    return a;
}

// An optional, lenient nested record: anything that does not read gives no value.
template <typename T>
std::optional<T> readLenientObject(const nlohmann::json &object, const char *key,
                                   std::optional<T> (*read)(JsonReader &))
{
    // A missing key, a null and a value of another type all count as absent.
    auto it = object.find(key);
    if (it == object.end() || !it->is_object())
        return std::nullopt;
    // This reader is separate from the caller's, so an error inside the nested record does not
    // mark the payload as failed.
    JsonReader reader(*it, JsonReader::Mode::Strict, QString::fromUtf8(key));
    auto value = read(reader);
    if (!value || !reader.ok())
        return std::nullopt;
    return value;
}

// An optional, lenient list: one element that does not read loses the list.
template <typename T>
std::optional<QList<T>> readLenientList(const nlohmann::json &object, const char *key,
                                        std::optional<T> (*read)(JsonReader &))
{
    // A fresh reader keeps list errors away from the caller. With three facts of which the second
    // lacks "value", readFact fails, the list is dropped, and the payload still reads with facts
    // empty.
    JsonReader reader(object);
    auto list = reader.optionalList<T>(key, read);
    if (!list || !reader.ok())
        return std::nullopt;
    return toList(std::move(*list));
}

}  // namespace

// The match is exact and case-sensitive, so "Decision" gives no value.
std::optional<InboxPayload::Card> InboxPayload::cardFromWire(const QString &text)
{
    if (text == QLatin1String("decision"))
        return Card::Decision;
    if (text == QLatin1String("progress"))
        return Card::Progress;
    if (text == QLatin1String("release"))
        return Card::Release;
    return std::nullopt;
}

std::optional<InboxPayload::Tone> InboxPayload::toneFromWire(const QString &text)
{
    if (text == QLatin1String("ok"))
        return Tone::Ok;
    if (text == QLatin1String("warn"))
        return Tone::Warn;
    if (text == QLatin1String("err"))
        return Tone::Err;
    if (text == QLatin1String("info"))
        return Tone::Info;
    return std::nullopt;
}

std::optional<InboxPayload::Artifact::Kind> InboxPayload::artifactKindFromWire(const QString &text)
{
    using Kind = Artifact::Kind;
    if (text == QLatin1String("path"))
        return Kind::Path;
    if (text == QLatin1String("commit"))
        return Kind::Commit;
    if (text == QLatin1String("release"))
        return Kind::Release;
    if (text == QLatin1String("task"))
        return Kind::Task;
    if (text == QLatin1String("link"))
        return Kind::Link;
    return std::nullopt;
}

std::optional<InboxPayload> readInboxPayload(JsonReader &reader)
{
    const nlohmann::json &object = reader.object();
    JsonReader lenient(object, JsonReader::Mode::Lenient);
    InboxPayload p;
    p.summary = reader.optionalString("summary");
    if (auto sections = reader.optionalList<InboxPayload::PayloadSection>("sections", readSection))
        p.sections = toList(std::move(*sections));
    p.footnote = reader.optionalString("footnote");
    // The three fields that can fail the payload are settled here. Nothing below touches this
    // reader, so from this point the read succeeds.
    if (!reader.ok())
        return std::nullopt;
    p.re = lenient.optionalDouble("re");
    if (auto card = lenient.optionalString("card"))
        p.card = InboxPayload::cardFromWire(*card);
    // Decision and release are read whatever the card says. A payload may therefore carry a card
    // without its record, or a record without its card, and users of it must check both.
    p.decision = readLenientObject<InboxDecision>(object, "decision", readInboxDecision);
    p.release = readLenientObject<InboxPayload::Release>(object, "release", readRelease);
    p.facts = readLenientList<InboxPayload::Fact>(object, "facts", readFact);
    p.artifacts = readLenientList<InboxPayload::Artifact>(object, "artifacts", readArtifact);
    p.dedupKey = lenient.optionalString("dedupKey");
    return p;
}
