/*
 * Builds JSON for threads, text messages and decision cards, and turns such JSON into InboxThread
 * and InboxMessage values. The builders return plain JSON, so a test can change or drop a field
 * before passing it to message() or thread(). Those two throw std::runtime_error when reading
 * fails, so a bad record never comes back as a value.
 */
#pragma once

// Inbox records for tests, written as the relay sends them (JSON) and read
// with the relay client's own readers.

#include <RelayClientCore/InboxMessage.h>
#include <RelayClientCore/InboxThread.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QString>

#include <stdexcept>
#include <string>

namespace InboxRecords {

inline InboxMessage message(const nlohmann::json &json)
{
    JsonReader reader(json);
    auto read = readInboxMessage(reader);
    // Both checks must pass before the dereference below: the reader reports no error and the
    // result holds a value.
    if (!reader.ok() || !read)
        throw std::runtime_error("unreadable message: " + json.dump() + " " + reader.error().toStdString());
    return *read;
}

inline InboxThread thread(const nlohmann::json &json)
{
    JsonReader reader(json);
    auto read = readInboxThread(reader);
    if (!reader.ok() || !read)
        throw std::runtime_error("unreadable thread: " + json.dump());
    return *read;
}

inline double nowMs() { return double(QDateTime::currentMSecsSinceEpoch()); }

inline nlohmann::json threadJson(const std::string &slug, const std::string &display, double lastAtMs,
                                 int64_t unread = 0, int64_t decisions = 0)
{
    // The preview is derived from the display name: "Ada" gives "Ada wrote".
    return {{"agentSlug", slug}, {"agentDisplay", display},       {"lastPreview", display + " wrote"},
            {"lastAtMs", lastAtMs}, {"unreadCount", unread}, {"decisionCount", decisions}};
}

inline nlohmann::json textMessage(double id, const std::string &body, const std::string &direction = "in",
                                  double createdAtMs = 0)
{
    // Zero or a negative time counts as not given, and the time then follows the id: id 5 gives
    // 1700000005000, so higher ids are later, one second apart.
    return {{"id", id}, {"body", body}, {"kind", "message"}, {"direction", direction},
            {"createdAtMs", createdAtMs > 0 ? createdAtMs : 1700000000000.0 + id * 1000}};
}

// An open decision card with options A and B (B recommended) and an optional deadline.
inline nlohmann::json decisionMessage(double id, const std::string &question, const std::string &deadline = {},
                                      double createdAtMs = 0)
{
    // Only option A carries a "why"; B leaves the key out.
    nlohmann::json decision{{"question", question},
                            {"options", {{{"k", "A"}, {"label", "Ship it"}, {"why", "tests pass"}},
                                         {{"k", "B"}, {"label", "Wait a day"}}}},
                            {"recommended", "B"},
                            {"state", "open"}};
    // With no deadline the key is absent, not an empty string.
    if (!deadline.empty())
        decision["deadline"] = deadline;
    return {{"id", id},
            {"title", question},
            {"body", ""},
            {"kind", "report"},
            {"direction", "in"},
            {"createdAtMs", createdAtMs > 0 ? createdAtMs : 1700000000000.0 + id * 1000},
            {"payload", {{"card", "decision"}, {"decision", decision}}}};
}

} // namespace InboxRecords
