/*
 * Stores the refused reply and derives the UTF-8 bytes for what() from m_message, which must
 * therefore stay declared before m_what.
 */
#include "RelayError.h"

RelayError::RelayError(int status, QString message, std::optional<QString> reason)
    : m_status(status), m_message(std::move(message)), m_reason(std::move(reason)), m_what(m_message.toUtf8())
{
}
