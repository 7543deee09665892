/*
 * Builds the finished sentence on demand from the stored template and arguments.
 */
#include "RelayErrorExplanation.h"

#include "RelayErrorExplainer.h"

QString RelayErrorExplanation::englishSentence() const
{
    return RelayErrorExplainer::fill(englishMessage, arguments);
}
