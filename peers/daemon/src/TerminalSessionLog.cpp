/*
 * Collects terminal requests in three separate lists and turns them into one JSON object on
 * demand. The record calls do nothing while the log is disabled, and snapshot() only reads, so it
 * can be taken repeatedly.
 */
#include "TerminalSessionLog.h"

#include <nlohmann/json.hpp>

void TerminalSessionLog::attachRequested(const QString &sessionId, const nlohmann::json &args)
{
    // A full list drops new entries and keeps the oldest; each list has its own limit.
    if (!m_enabled || m_attaches.size() >= kMaxEntries)
        return;
    m_attaches.append({sessionId, QByteArray::fromStdString(args.dump())});
}

void TerminalSessionLog::inputReceived(const QString &sessionId, const QString &paneId, const QByteArray &frame)
{
    // Empty frames are left out because snapshot() reads the opcode from byte 0 of every stored
    // frame.
    if (!m_enabled || frame.isEmpty() || m_inputs.size() >= kMaxEntries)
        return;
    m_inputs.append({sessionId, paneId, frame});
}

void TerminalSessionLog::detachRequested(const QString &sessionId)
{
    if (!m_enabled || m_detaches.size() >= kMaxEntries)
        return;
    m_detaches.append(sessionId);
}

nlohmann::json TerminalSessionLog::snapshot() const
{
    nlohmann::json attaches = nlohmann::json::array();
    // The stored text is parsed back so that args nests as JSON instead of a quoted string; the
    // false argument turns off parse exceptions.
    for (const Attach &a : m_attaches)
        attaches.push_back({{"sessionId", a.sessionId.toStdString()},
                            {"args", nlohmann::json::parse(a.args.toStdString(), nullptr, false)}});
    nlohmann::json inputs = nlohmann::json::array();
    for (const Input &i : m_inputs)
        inputs.push_back({{"sessionId", i.sessionId.toStdString()},
                          {"paneId", i.paneId.toStdString()},
                          {"op", int(static_cast<unsigned char>(i.frame.at(0)))},
                          {"data", i.frame.mid(1).toBase64().toStdString()}});
    nlohmann::json detaches = nlohmann::json::array();
    for (const QString &sessionId : m_detaches)
        detaches.push_back(sessionId.toStdString());
    return {{"attaches", attaches}, {"inputs", inputs}, {"detaches", detaches}};
}
