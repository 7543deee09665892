/*
 * Builds a card's key; "%.0f" keeps large ids out of exponent notation.
 */
#include "OpenInboxDecision.h"

QString OpenInboxDecision::id() const
{
    return slug + QLatin1Char(':') + QString::asprintf("%.0f", message.id);
}
