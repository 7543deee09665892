/*
 * Carries three kinds of failure in one exception; m_text holds the error output, the pane id or
 * the reason, depending on the kind.
 */
#include "EmulatorError.h"

EmulatorError::EmulatorError(Kind kind, QStringList args, int status, QString text)
    : m_kind(kind)
    , m_args(std::move(args))
    , m_status(status)
    , m_text(std::move(text))
{
    // Stored because what() returns a bare pointer, which stays valid only as long as this object.
    m_what = description().toUtf8();
}

EmulatorError EmulatorError::tmuxFailed(QStringList args, int status, QString standardError)
{
    return EmulatorError(Kind::tmuxFailed, std::move(args), status, std::move(standardError));
}

EmulatorError EmulatorError::paneHasNoWindow(QString paneId)
{
    return EmulatorError(Kind::paneHasNoWindow, {}, 0, std::move(paneId));
}

EmulatorError EmulatorError::launchFailed(QString reason)
{
    return EmulatorError(Kind::launchFailed, {}, 0, std::move(reason));
}

QString EmulatorError::description() const
{
    switch (m_kind) {
    case Kind::tmuxFailed:
        // The arguments are filled in together, so a pane id such as "%2" inside the tmux
        // arguments is not taken for a placeholder.
        return QStringLiteral("tmux %1 exited %2: %3").arg(m_args.join(u' '), QString::number(m_status), m_text);
    case Kind::paneHasNoWindow:
        return QStringLiteral("attach-info returned no session/window for pane ") + m_text;
    case Kind::launchFailed:
        return m_text;
    }
    return m_text;
}
