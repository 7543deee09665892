#include "TerminalSessionLog.h"

void TerminalSessionLog::attachRequested(const QString &sessionId, const nlohmann::json &args)
{
    if (!m_enabled || qsizetype(m_attaches.size()) >= kMaxEntries)
        return;
    m_attaches.push_back({{"sessionId", sessionId.toStdString()}, {"args", args}});
}

void TerminalSessionLog::inputReceived(const QString &sessionId, const QString &paneId, const QByteArray &frame)
{
    if (!m_enabled || frame.isEmpty() || qsizetype(m_inputs.size()) >= kMaxEntries)
        return;
    m_inputs.push_back({{"sessionId", sessionId.toStdString()},
                        {"paneId", paneId.toStdString()},
                        {"op", int(static_cast<unsigned char>(frame.at(0)))},
                        {"data", frame.mid(1).toBase64().toStdString()}});
}

nlohmann::json TerminalSessionLog::snapshot() const
{
    return {{"attaches", m_attaches}, {"inputs", m_inputs}};
}
