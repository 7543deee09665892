/*
 * Finds a relay error rule by its code and performs the action the explainer gives for it.
 */
#include "RelayErrorRemedies.h"

#include <DeviceApprovalCore/RelayErrorExplainer.h>
#include <Foundation/RelayErrorPresentation.h>

void RelayErrorRemedies::performRemedy(const QString &code)
{
    const bool registered = RelayErrorPresentation::thisMacIsRegistered();
    for (const RelayErrorExplainer::Rule &rule : RelayErrorExplainer::rules()) {
        if (rule.code != code)
            continue;
        if (const auto explanation = RelayErrorExplainer::explain(rule.needle, registered))
            perform(explanation->action);
        // Only the first rule with this code counts, even when it yields no explanation.
        return;
    }
}
