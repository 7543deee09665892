#include "ActionableFailureResolver.h"

#include <Foundation/LanguageManager.h>
#include <Foundation/QmlStores.h>

ActionableFailureResolver::ActionableFailureResolver(Resolver resolver, RemedyHandler remedies, QObject *parent)
    : QObject(parent), m_resolver(std::move(resolver)), m_remedies(std::move(remedies))
{
}

ActionableFailureResolver *ActionableFailureResolver::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<ActionableFailureResolver>(engine);
}

ActionableFailureResolver::Resolved ActionableFailureResolver::unrecognised(const QString &raw, bool hasRetry)
{
    Resolved resolved;
    resolved.message = raw;
    if (hasRetry) {
        resolved.actionTitle = LanguageManager::text(QStringLiteral("failure_row.try_again"));
        resolved.action = Action::Retry;
    }
    return resolved;
}

ActionableFailure ActionableFailureResolver::resolve(const QString &raw, bool hasRetry) const
{
    const Resolved r = m_resolver ? m_resolver(raw, hasRetry) : unrecognised(raw, hasRetry);
    ActionableFailure failure;
    failure.message = r.message;
    failure.code = r.code.value_or(QString());
    if (r.actionTitle) {
        failure.actionTitle = *r.actionTitle;
        failure.isRetry = r.action == Action::Retry && hasRetry;
        failure.isRemedy = r.action == Action::Remedy;
        if (!failure.isRetry && !failure.isRemedy)
            failure.actionTitle.clear();
    }
    return failure;
}

void ActionableFailureResolver::performRemedy(const QString &code) const
{
    if (m_remedies)
        m_remedies(code);
}
