#include "UpdateChecker.h"

#include <Foundation/QmlStores.h>

UpdateChecker::UpdateChecker(QObject *parent) : QObject(parent) {}

UpdateChecker *UpdateChecker::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<UpdateChecker>(engine);
}

void UpdateChecker::setResult(const Result &result)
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
