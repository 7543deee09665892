/*
 * Builds the shown state of the alert and gives its failure name, which stays empty while hidden
 * because m_failure holds a default value even then.
 */
#include "ProvisionAlert.h"

ProvisionAlert ProvisionAlert::shown(DaemonProvision::Failure failure, const QString &title,
                                     const QString &informativeText, const QStringList &buttons)
{
    ProvisionAlert alert;
    alert.m_shown = true;
    alert.m_failure = failure;
    alert.m_title = title;
    alert.m_informativeText = informativeText;
    alert.m_buttons = buttons;
    return alert;
}

QString ProvisionAlert::failureName() const
{
    return m_shown ? DaemonProvision::rawValue(m_failure) : QString();
}
