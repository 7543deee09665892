/*
 * Hands each non-empty chunk of input to the write function given at construction.
 */
#include "PseudoTerminalInputTransport.h"

PseudoTerminalInputTransport::PseudoTerminalInputTransport(Write write)
    : m_write(std::move(write))
{
}

void PseudoTerminalInputTransport::sendInput(const QByteArray &bytes)
{
    if (m_write && !bytes.isEmpty())
        m_write(bytes);
}
