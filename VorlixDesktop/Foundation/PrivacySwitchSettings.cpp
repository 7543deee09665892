/*
 * Flips a boolean through a writer supplied at construction, and changes the value in memory only
 * after the writer succeeds.
 */
#include "PrivacySwitchSettings.h"
#include "LanguageManager.h"

PrivacySwitchSettings::PrivacySwitchSettings(bool initial, Writer writer, QObject *parent)
    : QObject(parent), m_writer(std::move(writer)), m_isEnabled(initial)
{
}

bool PrivacySwitchSettings::toggle()
{
    const bool next = !m_isEnabled;
    QString error;
    if (!m_writer(next, &error)) {
        setSaveError(error.isEmpty() ? LanguageManager::text(QStringLiteral("settings.error.not_saved")) : error);
        return false;
    }
    // Clears the old error before the switch changes, so a handler of isEnabledChanged() does not
    // see a stale one.
    setSaveError({});
    m_isEnabled = next;
    emit isEnabledChanged();
    return true;
}

void PrivacySwitchSettings::setSaveError(const QString &error)
{
    if (m_saveError == error)
        return;
    m_saveError = error;
    emit saveErrorChanged();
}
