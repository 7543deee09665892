/*
 * Stores a message and its origin as two separate JSON entries in UserDefaults. Saving and
 * removing act on both, while each load reads one by itself, so a caller must accept a message
 * without an origin.
 */
#include "PendingComposerStorage.h"

#include <DesktopIsolationCore/UserDefaults.h>

PendingComposerStorage::PendingComposerStorage(UserDefaults &defaults, QString key)
    : m_defaults(defaults), m_key(std::move(key))
{
}

std::optional<PendingComposerMessage> PendingComposerStorage::loadMessage() const
{
    const QVariant value = m_defaults.value(m_key);
    // A missing key ends here, so fromJson is given only a value that was stored.
    if (!value.isValid())
        return std::nullopt;
    return PendingComposerMessage::fromJson(value.toByteArray());
}

std::optional<PendingComposerOrigin> PendingComposerStorage::loadOrigin() const
{
    const QVariant value = m_defaults.value(originKey());
    if (!value.isValid())
        return std::nullopt;
    return PendingComposerOrigin::fromJson(value.toByteArray());
}

void PendingComposerStorage::save(const PendingComposerMessage &message, const PendingComposerOrigin &origin)
{
    m_defaults.setValue(m_key, message.toJson());
    m_defaults.setValue(originKey(), origin.toJson());
}

void PendingComposerStorage::remove()
{
    m_defaults.remove(m_key);
    m_defaults.remove(originKey());
}
