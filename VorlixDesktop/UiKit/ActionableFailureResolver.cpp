/*
 * Turns a failure into the message and single button its row shows; a failure known only by text
 * is wrapped as a refusal and takes the same path, and a remedy button's code comes back through
 * performRemedy.
 */
#include "ActionableFailureResolver.h"

#include <Foundation/RelayErrorPresentation.h>
#include <UiKit/OutsideName.h>
#include <UiKit/RelayErrorRemedies.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/QmlStores.h>

ActionableFailureResolver::ActionableFailureResolver(RelayErrorRemedies *remedies, QObject *parent)
    : QObject(parent), m_remedies(remedies)
{
}

ActionableFailureResolver *ActionableFailureResolver::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<ActionableFailureResolver>(engine);
}

ActionableFailure ActionableFailureResolver::resolve(const RelayFailure &failure, bool hasRetry) const
{
    ActionableFailure shown;
    if (failure.isNone())
        return shown;
    // The relay's or a tool's own words within it are outside text.
    shown.message = OutsideName::displayText(failure.text());
    const auto explanation = failure.explanation();
    // A failure no rule explains counts as TryAgain, so it gets a button only if the caller can
    // retry.
    const RelayErrorAction action = explanation ? explanation->action : RelayErrorAction::TryAgain;
    if (explanation)
        shown.code = explanation->code;
    // A remedy wins over a retry: with hasRetry true and any action but TryAgain, only isRemedy is
    // set.
    if (action != RelayErrorAction::TryAgain)
        shown.isRemedy = true;
    else if (hasRetry)
        shown.isRetry = true;
    if (shown.isRemedy || shown.isRetry)
        shown.actionTitle = LanguageManager::text(RelayErrorPresentation::actionTitleKey(action));
    return shown;
}

ActionableFailure ActionableFailureResolver::resolveText(const QString &raw, bool hasRetry) const
{
    // Blank text such as "  " counts as no failure and gives an empty result.
    if (raw.trimmed().isEmpty())
        return {};
    return resolve(RelayFailure::refusal(raw), hasRetry);
}

void ActionableFailureResolver::performRemedy(const QString &code) const
{
    if (m_remedies)
        m_remedies->performRemedy(code);
}
