/*
 * Looks up named fields in a parsed JSON object and converts them to Qt and standard types,
 * keeping the first error of each reader. The typed reads go through lookup, which remembers its
 * place in the sorted members, so even a const reader changes state. Optional reads report a bad
 * type through wrongType, silent in lenient mode; required reads use failAt, which records in both
 * modes. Child readers point back to their parent for paths and shared strings, so the parent must
 * stay in place while they live. A child's error stays in the child until it is passed on with
 * fail.
 */
#include "JsonReader.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace {
const nlohmann::json kNull;

using Members = nlohmann::json::object_t;
using Member = Members::const_iterator;
// lookup copies this iterator as raw bytes into m_passed, which the header sizes as one pointer.
// These checks stop the build if a map iterator would not fit there or could not be copied that
// way.
static_assert(sizeof(Member) <= sizeof(void *) && alignof(Member) <= alignof(void *)
              && std::is_trivially_copyable_v<Member> && std::is_trivially_destructible_v<Member>);

// Members a read in key order steps over before it looks its key up instead.
constexpr int kMaxSteps = 8;

// A member's key beside the wanted one, as std::string::compare orders them;
// most keys differ in their first byte, which is compared in place.
int compareKey(const std::string &member, std::string_view wanted)
{
    // Bytes are compared as unsigned, as std::string does, so a UTF-8 byte such as 0xC3 sorts
    // after 'z'. A signed comparison would disagree with the map's order and make lookup miss
    // members.
    if (!member.empty() && !wanted.empty() && member.front() != wanted.front())
        return static_cast<unsigned char>(member.front()) < static_cast<unsigned char>(wanted.front()) ? -1 : 1;
    return member.compare(wanted);
}
}

struct JsonReader::SharedStrings {
    struct Slot {
        const char *key = nullptr;
        std::string text;  // the value's UTF-8 text
        QString value;
    };
    // One slot per key, found by the key's address (the literal the record's reads name).
    std::array<Slot, 64> table;
    Slot &slot(const char *key)
    {
        // The shift keeps the top 6 bits of the 64-bit product, an index from 0 to 63, so the
        // shift and the table size must change together. Two keys can land in one slot; the later
        // one then replaces the earlier.
        return table[(reinterpret_cast<std::uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >> 58];
    }
};

// Defaulted here because the unique_ptr member needs the full SharedStrings type to destroy it.
// Moving a reader does not update the parent pointers of readers nested in it, so move it only
// while it has none.
JsonReader::JsonReader(JsonReader &&) noexcept = default;
JsonReader &JsonReader::operator=(JsonReader &&) noexcept = default;
JsonReader::~JsonReader() = default;

JsonReader::JsonReader(const nlohmann::json &object, Mode mode, QString path)
    : m_object(&object), m_mode(mode), m_step(std::move(path))
{
    checkObject();
}

// Keeps the `key` pointer and the parent pointer without copying what they point to, so both must
// outlive the reader. An index of -1 means the step has no element number.
JsonReader::JsonReader(const nlohmann::json &object, Mode mode, const JsonReader *parent, QString step,
                       const char *key, qsizetype index)
    : m_object(&object), m_mode(mode), m_parent(parent), m_step(std::move(step)), m_key(key), m_index(index)
{
    checkObject();
}

// A value that is not an object is an error in lenient mode too. The reader can still be called
// afterwards: lookup then finds nothing, and later failures do not replace this first message.
void JsonReader::checkObject()
{
    if (!m_object->is_object()) {
        const QString where = path();
        fail((where.isEmpty() ? QStringLiteral("value") : where) + QStringLiteral(": expected an object"));
    }
}

QString JsonReader::step() const
{
    QString step = m_key ? QString::fromUtf8(m_key) : m_step;
    if (m_index >= 0)
        step += QLatin1Char('[') + QString::number(m_index) + QLatin1Char(']');
    return step;
}

// Built by recursion up the parents, and only on demand. Empty bases add no dot: under an unnamed
// root, key "panes" with index 3 gives "panes[3]", and under a root named "data" it gives
// "data.panes[3]".
QString JsonReader::path() const
{
    const QString base = m_parent ? m_parent->path() : QString();
    return base.isEmpty() ? step() : base + QLatin1Char('.') + step();
}

std::optional<nlohmann::json> JsonReader::parse(const QByteArray &text, QString *error)
{
    nlohmann::json value = nlohmann::json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (value.is_discarded()) {
        if (error)
            *error = QStringLiteral("not valid JSON");
        return std::nullopt;
    }
    return value;
}

std::optional<nlohmann::json> JsonReader::parseObject(const QByteArray &text, QString *error)
{
    auto value = parse(text, error);
    if (value && !value->is_object()) {
        if (error)
            *error = QStringLiteral("expected a JSON object");
        return std::nullopt;
    }
    return value;
}

QString JsonReader::keyPath(const char *key) const
{
    const QString k = QString::fromUtf8(key);
    const QString base = path();
    return base.isEmpty() ? k : base + QLatin1Char('.') + k;
}

void JsonReader::fail(const QString &message)
{
    // An empty m_error means success to ok(), so a message must not be empty or the failure would
    // go unnoticed.
    if (m_error.isEmpty())
        m_error = message;
}

void JsonReader::failAt(const char *key, const QString &message)
{
    fail(keyPath(key) + QStringLiteral(": ") + message);
}

void JsonReader::wrongType(const char *key, const char *expected)
{
    if (m_mode == Mode::Strict)
        failAt(key, QStringLiteral("expected %1").arg(QLatin1String(expected)));
}

// Returns a pointer into the object, or null for an absent or null member. The object must not
// change while the reader is in use, since both m_object and the remembered iterator refer to it.
const nlohmann::json *JsonReader::lookup(const char *key) const
{
    const Members *members = m_object->get_ptr<const Members *>();
    if (!members)
        return nullptr;
    // The members are kept sorted by key. A record read in key order finds
    // each field at or just past the last member it passed, so reading it
    // walks the object once; any other order looks the key up in the tree.
    const std::string_view wanted(key);
    // Holds a valid iterator only when m_hasPassed is set or the code below assigns it; it must
    // not be read otherwise.
    Member passed;
    if (m_hasPassed)
        std::memcpy(&passed, m_passed, sizeof(Member));
    const Member start = m_hasPassed ? std::next(passed) : members->begin();
    Member at = start;
    int order = 1;  // of the member at `at` beside the wanted key
    bool walked = true;
    for (int steps = 0; at != members->end(); ++at) {
        order = compareKey(at->first, wanted);
        if (order >= 0)
            break;
        // Up to eight smaller members are stepped over; a ninth ends the walk and hands over to
        // the tree search.
        if (++steps > kMaxSteps) {
            walked = false;
            break;
        }
        passed = at;
    }
    // A key before the first member not passed is absent, unless the reads
    // went back past the last one passed.
    if (walked && order != 0 && at == start && m_hasPassed && compareKey(passed->first, wanted) >= 0)
        walked = false;
    // With members a, c, d and c last passed, asking for b starts at d. That alone would suggest b
    // is absent, but c is not before b, so the search runs again from the top. Reading the same
    // key twice takes this route as well.
    if (!walked) {
        at = members->lower_bound(wanted);
        order = at == members->end() ? 1 : compareKey(at->first, wanted);
        // Keeps the rule that `passed` is the last member before the wanted key, so the next read
        // in order resumes right after it.
        if (at != members->begin())
            passed = std::prev(at);
    }
    const bool found = at != members->end() && order == 0;
    if (found)
        passed = at;
    // False only when nothing was found and no member sorts before the key; the next walk then
    // starts at the first member.
    m_hasPassed = found || at != members->begin();
    if (m_hasPassed)
        std::memcpy(m_passed, &passed, sizeof(Member));
    if (!found || at->second.is_null())
        return nullptr;
    return &at->second;
}

bool JsonReader::has(const char *key) const { return lookup(key) != nullptr; }

QString JsonReader::toQString(const nlohmann::json &value)
{
    // The value must be a string, or get_ref throws; the callers here check that first. Passing
    // the size keeps text after an embedded zero character.
    const auto &s = value.get_ref<const std::string &>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The slot is a cache of one value per key, so a list whose records alternate between two texts
// gains nothing from it. Nested readers of one root write to the same table and must not be used
// from several threads at once.
QString JsonReader::sharedString(const char *key, const nlohmann::json &value)
{
    // Only a nested reader's strings are kept: the records of a list. They
    // are kept by the outermost reader, so records nested in those share too.
    if (!m_parent)
        return toQString(value);
    const JsonReader *root = m_parent;
    while (root->m_parent)
        root = root->m_parent;
    if (!root->m_strings)
        root->m_strings = std::make_unique<SharedStrings>();
    const auto &text = value.get_ref<const std::string &>();
    SharedStrings::Slot &slot = root->m_strings->slot(key);
    // The text is compared as well as the key's address, so a slot taken over by another key
    // cannot give a wrong value; it only costs a new conversion.
    if (slot.key == key && slot.text == text)
        return slot.value;
    slot.key = key;
    slot.text = text;  // in the slot's own buffer, once it is large enough
    slot.value = toQString(value);
    return slot.value;
}

std::optional<QString> JsonReader::optionalString(const char *key)
{
    const nlohmann::json *v = lookup(key);
    if (!v)
        return std::nullopt;
    if (!v->is_string()) {
        wrongType(key, "a string");
        return std::nullopt;
    }
    return sharedString(key, *v);
}

QString JsonReader::requiredString(const char *key)
{
    const nlohmann::json *v = lookup(key);
    if (v && v->is_string())
        return sharedString(key, *v);
    // Uses failAt, not wrongType, so that a wrong type is an error in lenient mode too; the empty
    // string returned is then just a placeholder.
    failAt(key, v ? QStringLiteral("expected a string") : QStringLiteral("missing"));
    return {};
}

std::optional<bool> JsonReader::optionalBool(const char *key)
{
    const nlohmann::json *v = lookup(key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean()) {
        wrongType(key, "a boolean");
        return std::nullopt;
    }
    return v->get<bool>();
}

bool JsonReader::requiredBool(const char *key)
{
    const nlohmann::json *v = lookup(key);
    if (v && v->is_boolean())
        return v->get<bool>();
    failAt(key, v ? QStringLiteral("expected a boolean") : QStringLiteral("missing"));
    return false;
}

std::optional<int64_t> JsonReader::optionalInt(const char *key, int64_t min, int64_t max)
{
    const nlohmann::json *v = lookup(key);
    if (!v)
        return std::nullopt;
    return intValue(*v, key, min, max);
}

// Takes a value already looked up, so requiredInt can tell a missing field from a bad one without
// a second lookup. Both bounds are inclusive.
std::optional<int64_t> JsonReader::intValue(const nlohmann::json &found, const char *key, int64_t min, int64_t max)
{
    const nlohmann::json *v = &found;
    int64_t value = 0;
    // is_number_integer is true for signed and unsigned values alike, so the unsigned case comes
    // first. Its upper half has to be refused before the cast, which would turn it negative.
    if (v->is_number_integer() && v->is_number_unsigned()) {
        const uint64_t u = v->get<uint64_t>();
        if (u > uint64_t(std::numeric_limits<int64_t>::max())) {
            wrongType(key, "an integer in range");
            return std::nullopt;
        }
        value = int64_t(u);
    } else if (v->is_number_integer()) {
        value = v->get<int64_t>();
    } else if (v->is_number_float()) {
        // The limits are -2^63, which fits, and 2^63, which does not. The largest int64_t is not
        // exact as a double and rounds up to 2^63, hence the >= test; converting a double outside
        // the range is undefined.
        const double d = v->get<double>();
        // Whole numbers written as 3.0 are accepted; 3.5 is not.
        if (!std::isfinite(d) || std::floor(d) != d || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18) {
            wrongType(key, "a whole number");
            return std::nullopt;
        }
        value = int64_t(d);
    } else {
        wrongType(key, "an integer");
        return std::nullopt;
    }
    if (value < min || value > max) {
        wrongType(key, "an integer in range");
        return std::nullopt;
    }
    return value;
}

int64_t JsonReader::requiredInt(const char *key, int64_t min, int64_t max)
{
    const nlohmann::json *found = lookup(key);
    if (!found) {
        failAt(key, QStringLiteral("missing"));
        return 0;
    }
    auto v = intValue(*found, key, min, max);
    // In strict mode intValue has already recorded a more exact message, which stays. In lenient
    // mode this is the only one.
    if (!v)
        failAt(key, QStringLiteral("expected an integer in range"));
    return v.value_or(0);
}

std::optional<double> JsonReader::optionalDouble(const char *key)
{
    const nlohmann::json *v = lookup(key);
    if (!v)
        return std::nullopt;
    if (!v->is_number()) {
        wrongType(key, "a number");
        return std::nullopt;
    }
    return v->get<double>();
}

double JsonReader::requiredDouble(const char *key)
{
    const nlohmann::json *v = lookup(key);
    if (v && v->is_number())
        return v->get<double>();
    failAt(key, v ? QStringLiteral("expected a number") : QStringLiteral("missing"));
    return 0;
}

const nlohmann::json *JsonReader::optionalObject(const char *key)
{
    const nlohmann::json *v = lookup(key);
    if (v && !v->is_object()) {
        wrongType(key, "an object");
        return nullptr;
    }
    return v;
}

const nlohmann::json *JsonReader::requiredObject(const char *key)
{
    const nlohmann::json *v = optionalObject(key);
    // A null from optionalObject means either absent or of the wrong type, so has() looks again to
    // choose the message. In strict mode the wrong type is already recorded.
    if (!v)
        failAt(key, has(key) ? QStringLiteral("expected an object") : QStringLiteral("missing"));
    return v;
}

const nlohmann::json *JsonReader::optionalArray(const char *key)
{
    const nlohmann::json *v = lookup(key);
    if (v && !v->is_array()) {
        wrongType(key, "an array");
        return nullptr;
    }
    return v;
}

const nlohmann::json *JsonReader::requiredArray(const char *key)
{
    const nlohmann::json *v = optionalArray(key);
    if (!v)
        failAt(key, has(key) ? QStringLiteral("expected an array") : QStringLiteral("missing"));
    return v;
}

std::optional<QStringList> JsonReader::optionalStringList(const char *key)
{
    const nlohmann::json *array = optionalArray(key);
    if (!array)
        return std::nullopt;
    QStringList out;
    for (const auto &element : *array) {
        if (!element.is_string()) {
            // Lenient mode drops just the bad element: ["a", 1, "b"] reads as a and b.
            if (m_mode == Mode::Strict) {
                failAt(key, QStringLiteral("expected an array of strings"));
                return std::nullopt;
            }
            continue;
        }
        out.append(toQString(element));
    }
    return out;
}

JsonReader JsonReader::nested(const nlohmann::json &object, const QString &key) const
{
    return JsonReader(object, m_mode, this, key, nullptr, -1);
}

JsonReader JsonReader::nested(const nlohmann::json &object, const char *key, qsizetype index) const
{
    return JsonReader(object, m_mode, this, QString(), key, index);
}

std::optional<std::size_t> JsonReader::arraySize(const nlohmann::json &value)
{
    // The check matters because size() also answers for other values: the member count for an
    // object, 1 for a number.
    if (!value.is_array())
        return std::nullopt;
    return value.size();
}

bool JsonReader::readElements(const nlohmann::json &array, const char *key,
                              const std::function<bool(JsonReader &)> &element)
{
    qsizetype index = 0;
    for (const auto &item : array) {
        // Counted before any element is skipped, so an error names the position in the JSON array
        // and not among the elements kept.
        const qsizetype at = index++;
        if (!item.is_object()) {
            if (m_mode == Mode::Strict) {
                // The temporary reader is made only for its constructor's error, which already
                // holds the full path.
                fail(nested(item, key, at).error());
                return false;
            }
            continue;
        }
        JsonReader child = nested(item, key, at);
        // In lenient mode a failed element is passed over and its child's error is dropped,
        // leaving this reader ok.
        if (!element(child) && m_mode == Mode::Strict) {
            fail(child.ok() ? child.path() + QStringLiteral(": invalid element") : child.error());
            return false;
        }
    }
    return true;
}

bool JsonReader::readArrayElements(const nlohmann::json &array, const std::function<bool(JsonReader &)> &element,
                                   QString *error)
{
    qsizetype index = 0;
    for (const auto &item : array) {
        // Each element is an outermost reader without a name, so a path starts with the index, as
        // in "[2]: expected an object", and no strings are shared between elements.
        JsonReader child(item, Mode::Strict, nullptr, QString(), nullptr, index++);
        if (!child.ok() || !element(child)) {
            if (error)
                *error = child.ok() ? child.path() + QStringLiteral(": invalid element") : child.error();
            return false;
        }
    }
    return true;
}
