/*
 * Chooses which of two texts an element publishes, by an environment flag read once when the
 * singleton is made.
 */
#include "AccessibleIdentifiers.h"

#include <QQmlEngine>

// Unset or non-numeric gives 0, so exporting stays off.
AccessibleIdentifiers::AccessibleIdentifiers()
    : m_exported(qEnvironmentVariableIntValue("VORLIX_ACCESSIBILITY_IDENTIFIERS") == 1)
{
}

AccessibleIdentifiers *AccessibleIdentifiers::create(QQmlEngine *, QJSEngine *)
{
    static AccessibleIdentifiers *identifiers = new AccessibleIdentifiers;
    QQmlEngine::setObjectOwnership(identifiers, QQmlEngine::CppOwnership);
    return identifiers;
}

QString AccessibleIdentifiers::describe(const QString &identifier, const QString &description) const
{
    return m_exported ? identifier : description;
}
