/*
 * Builds outcomes through factories that set the kind and the fields it uses, leaving the rest at
 * their defaults; text() then switches on the kind to word them.
 */
#include "ActionOutcome.h"

#include <Foundation/LanguageManager.h>

ActionOutcome ActionOutcome::done(const QString &key, const QVariantList &values)
{
    ActionOutcome outcome;
    outcome.m_kind = Kind::Done;
    outcome.m_key = key;
    outcome.m_values = values;
    return outcome;
}

ActionOutcome ActionOutcome::said(const QString &text)
{
    // The empty key marks literal words: text() then returns the first value unchanged and skips
    // the language lookup.
    return done({}, {text});
}

ActionOutcome ActionOutcome::failed(const RelayFailure &failure)
{
    ActionOutcome outcome;
    outcome.m_kind = Kind::Failed;
    outcome.m_failure = failure;
    return outcome;
}

ActionOutcome ActionOutcome::failed(const QString &key, const QVariantList &values)
{
    return failed(RelayFailure::notice(key, values));
}

QString ActionOutcome::text() const
{
    switch (m_kind) {
    case Kind::None:
        return {};
    case Kind::Done:
        return m_key.isEmpty() ? m_values.value(0).toString() : LanguageManager::text(m_key, m_values);
    case Kind::Failed:
        return m_failure.text();
    }
    return {};
}
