#include "DecisionAnswerFlights.h"

#include <QLocale>

#include <cmath>

QString DecisionAnswerFlights::key(const QUrl &baseURL, const std::optional<QString> &bearer, const QString &slug,
                                   double messageId)
{
    QString id;
    // Below the limit a whole number is written without an exponent: 42 gives "42.0" and 2.5 gives
    // "2.5". Larger or non-finite values take the shortest form.
    if (std::isfinite(messageId) && std::floor(messageId) == messageId && std::fabs(messageId) < 1e16)
        id = QString::number(messageId, 'f', 0) + QStringLiteral(".0");
    else
        id = QString::number(messageId, 'g', QLocale::FloatingPointShortest);
    return baseURL.toString() + QLatin1Char('|') + bearer.value_or(QString()) + QLatin1Char('|') + slug
           + QLatin1Char('|') + id;
}

// Each begin that returns true needs an end with the same key, or that answer stays blocked.
bool DecisionAnswerFlights::begin(const QString &key)
{
    if (m_active.contains(key))
        return false;
    m_active.insert(key);
    return true;
}

void DecisionAnswerFlights::end(const QString &key)
{
    m_active.remove(key);
}
