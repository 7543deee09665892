/*
 * Builds the text of a control-plane failure from its kind and payload, and recognises a refused
 * token by how that payload begins.
 */
#include "ControlPlaneError.h"

ControlPlaneError::ControlPlaneError(Kind kind, QString payload)
    : m_kind(kind), m_payload(std::move(payload))
{
    // Stored as a member because what() returns a pointer into it.
    m_what = description().toStdString();
}

QString ControlPlaneError::description() const
{
    switch (m_kind) {
    case Kind::RequestFailed:
        return m_payload;
    case Kind::Timeout:
        return QStringLiteral("request timed out: ") + m_payload;
    case Kind::ProtocolError:
        return QStringLiteral("protocol error: ") + m_payload;
    }
    return m_payload;
}

bool ControlPlaneError::isUnauthorized() const
{
    return m_kind == Kind::RequestFailed && m_payload.startsWith(QLatin1String("unauthorized"), Qt::CaseInsensitive);
}
