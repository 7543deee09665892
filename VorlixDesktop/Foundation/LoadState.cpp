/*
 * Builds the page states that carry a message and words them on request. Empty and unavailable
 * states keep a key and values, while failures of every kind are kept as a RelayFailure, which
 * text() asks for its words.
 */
#include "LoadState.h"

#include <Foundation/LanguageManager.h>

LoadState LoadState::empty(const QString &key, const QVariantList &values)
{
    LoadState state(Kind::Empty);
    state.m_key = key;
    state.m_values = values;
    return state;
}

LoadState LoadState::unavailable(const QString &key, const QVariantList &values)
{
    LoadState state(Kind::Unavailable);
    state.m_key = key;
    state.m_values = values;
    return state;
}

LoadState LoadState::failed(const RelayFailure &failure)
{
    LoadState state(Kind::Failed);
    state.m_failure = failure;
    return state;
}

LoadState LoadState::failed(const QString &key, const QVariantList &values)
{
    return failed(RelayFailure::notice(key, values));
}

LoadState LoadState::failedSaying(const QString &words)
{
    // The words travel as a value, not as a key, so they are never looked up in the tables.
    return failed(QStringLiteral("load_state.own_words"), {words});
}

QString LoadState::text() const
{
    if (m_kind == Kind::Failed)
        return m_failure.text();
    return m_key.isEmpty() ? QString() : LanguageManager::text(m_key, m_values);
}
