/*
 * Plays a source whose answer changes only through set(), which stores both values before emitting
 * changed(), so a slot reading them back sees the new pair.
 */
#pragma once

#include "InputMethodSource.h"

// The test double: the answer the test sets.
class InMemoryInputMethodSource final : public InputMethodSource {
    Q_OBJECT
public:
    using InputMethodSource::InputMethodSource;

    bool isInputMethod() const override { return m_inputMethod; }
    QString sourceId() const override { return m_id; }
    void refresh() override { ++m_refreshes; }

    void set(bool inputMethod, const QString &id)
    {
        // An identical pair emits nothing; a new id alone is enough to emit.
        if (inputMethod == m_inputMethod && id == m_id)
            return;
        m_inputMethod = inputMethod;
        m_id = id;
        Q_EMIT changed();
    }
    int refreshes() const { return m_refreshes; }

private:
    bool m_inputMethod = false;
    QString m_id = QStringLiteral("?");
    int m_refreshes = 0;
};
