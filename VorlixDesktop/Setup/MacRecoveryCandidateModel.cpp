/*
 * Turns a list of recovery candidates into rows with one marked as selected. The user's choice is
 * stored apart from the candidates, and the effective selection is worked out from both whenever
 * it is needed. A new list or a new choice therefore rebuilds the rows first and then signals the
 * selection, so listeners find the two in agreement.
 */
#include "MacRecoveryCandidateModel.h"

#include <Foundation/LanguageManager.h>

QVariant MacRecoveryCandidateModel::rowData(const MacRecoveryCandidateRow &row, int role) const
{
    const RelayMacRecoveryCandidate &candidate = row.candidate;
    switch (role) {
    case CandidateIdRole: return qint64(candidate.id);
    case NameRole:
        // A missing name and an empty one both give the unknown-computer text.
        return candidate.machineName && !candidate.machineName->isEmpty()
            ? *candidate.machineName
            : LanguageManager::text(QStringLiteral("setup.macRecovery.unknownMac"));
    case LastSeenRole:
        return LanguageManager::text(QStringLiteral("setup.macRecovery.lastSeen"),
                               {lastSeenText(candidate.lastSeenAt, LanguageManager::currentLocale())});
    case SelectedRole: return row.selected;
    default: return {};
    }
}

QHash<int, QByteArray> MacRecoveryCandidateModel::roleNames() const
{
    return {{CandidateIdRole, "candidateId"}, {NameRole, "name"}, {LastSeenRole, "lastSeen"}, {SelectedRole, "selected"}};
}

void MacRecoveryCandidateModel::setCandidates(const QList<RelayMacRecoveryCandidate> &candidates)
{
    if (candidates == m_candidates)
        return;
    m_candidates = candidates;
    publish();
    Q_EMIT selectionChanged();
}

void MacRecoveryCandidateModel::select(qint64 id)
{
    if (m_chosen == std::optional<qint64>(id))
        return;
    // Choosing the row already selected by default still matters: it pins that id, so a later list
    // in another order keeps it.
    m_chosen = id;
    publish();
    Q_EMIT selectionChanged();
}

// With candidates 7 and 9 and no choice this gives 7; after select(9) it gives 9. If a new list
// lacks 9, the first id is used again, but the choice is kept and applies once 9 returns.
std::optional<qint64> MacRecoveryCandidateModel::selectedId() const
{
    if (m_candidates.isEmpty())
        return std::nullopt;
    if (m_chosen) {
        for (const RelayMacRecoveryCandidate &candidate : m_candidates) {
            if (candidate.id == *m_chosen)
                return *m_chosen;
        }
    }
    return m_candidates.first().id;
}

void MacRecoveryCandidateModel::publish()
{
    const std::optional<qint64> selected = selectedId();
    QList<MacRecoveryCandidateRow> rows;
    rows.reserve(m_candidates.size());
    for (const RelayMacRecoveryCandidate &candidate : m_candidates)
        rows.append({candidate, selected == std::optional<qint64>(candidate.id)});
    setRows(rows);
}

void MacRecoveryCandidateModel::retranslate()
{
    refreshAll();
}

QString MacRecoveryCandidateModel::lastSeenText(const std::optional<QString> &lastSeenAt, const QLocale &locale)
{
    if (!lastSeenAt)
        return LanguageManager::text(QStringLiteral("setup.macRecovery.unknownTime"));
    // Both ISO forms are tried before the text is handed back unchanged.
    QDateTime moment = QDateTime::fromString(*lastSeenAt, Qt::ISODateWithMs);
    if (!moment.isValid())
        moment = QDateTime::fromString(*lastSeenAt, Qt::ISODate);
    if (!moment.isValid())
        return *lastSeenAt;
    // Converted to this computer's time zone before date and time are split, as the conversion can
    // move the date.
    const QDateTime local = moment.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(local.time(), QLocale::ShortFormat);
}
