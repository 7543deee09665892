#include "UpdateChecker.h"

#include <QJSEngine>
#include <QQmlEngine>

UpdateChecker::UpdateChecker(QObject *parent) : QObject(parent) {}

UpdateChecker &UpdateChecker::shared()
{
    static UpdateChecker *instance = new UpdateChecker(nullptr);
    return *instance;
}

UpdateChecker *UpdateChecker::create(QQmlEngine *, QJSEngine *)
{
    UpdateChecker *instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void UpdateChecker::setResult(const QVariantMap &result)
{
    if (m_result == result)
        return;
    m_result = result;
    emit resultChanged();
}

void UpdateChecker::check()
{
    // The release catalog is not read by this build; the result stays as it is.
}
