#include "ActionableFailureResolver.h"

#include <QQmlEngine>

namespace {
ActionableFailureResolver::Resolver &resolverSlot()
{
    static ActionableFailureResolver::Resolver resolver;
    return resolver;
}
ActionableFailureResolver::RemedyHandler &remedySlot()
{
    static ActionableFailureResolver::RemedyHandler handler;
    return handler;
}
} // namespace

ActionableFailureResolver *ActionableFailureResolver::instance()
{
    static ActionableFailureResolver *resolver = new ActionableFailureResolver;
    return resolver;
}

ActionableFailureResolver *ActionableFailureResolver::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}

void ActionableFailureResolver::setResolver(Resolver resolver) { resolverSlot() = std::move(resolver); }
void ActionableFailureResolver::setRemedyHandler(RemedyHandler handler) { remedySlot() = std::move(handler); }

ActionableFailureResolver::Resolved ActionableFailureResolver::unrecognised(const QString &raw, bool hasRetry)
{
    Resolved resolved;
    resolved.message = raw;
    if (hasRetry) {
        resolved.actionTitle = QStringLiteral("Try Again");
        resolved.action = Action::Retry;
    }
    return resolved;
}

QVariantMap ActionableFailureResolver::resolve(const QString &raw, bool hasRetry) const
{
    const Resolved r = resolverSlot() ? resolverSlot()(raw, hasRetry) : unrecognised(raw, hasRetry);
    QVariantMap map;
    map.insert(QStringLiteral("message"), r.message);
    map.insert(QStringLiteral("actionTitle"), r.actionTitle ? QVariant(*r.actionTitle) : QVariant());
    map.insert(QStringLiteral("code"), r.code ? QVariant(*r.code) : QVariant());
    QString action = QStringLiteral("none");
    if (r.action == Action::Retry && hasRetry)
        action = QStringLiteral("retry");
    else if (r.action == Action::Remedy)
        action = QStringLiteral("remedy");
    map.insert(QStringLiteral("action"), action);
    return map;
}

void ActionableFailureResolver::performRemedy(const QString &code) const
{
    if (remedySlot())
        remedySlot()(code);
}
