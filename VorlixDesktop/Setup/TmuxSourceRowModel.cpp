/*
 * Turns source candidates into keyed rows and serves their fields to QML by role. setRows() fixes
 * the selected and recommended flags when it builds the rows, while rowData() looks the translated
 * texts up at each read, so retranslate() only has to refresh.
 */
#include "TmuxSourceRowModel.h"

#include "TmuxSourcePicker.h"

#include <Foundation/LanguageManager.h>

TmuxSourceRowModel::TmuxSourceRowModel(QObject *parent) : KeyedListModel(parent) {}

QVariant TmuxSourceRowModel::rowData(const TmuxSourceRow &row, int role) const
{
    const TmuxSourceCandidate &candidate = row.candidate;
    switch (role) {
    case SourceRole: return candidate.source;
    case LabelRole: return TmuxSourcePicker::label(candidate.source);
    case SessionsRole:
        // Only a count of exactly 1 takes the singular text; 0 takes the other one, as 2 does.
        return LanguageManager::text(candidate.sessionCount == 1 ? QStringLiteral("macos.tmux.session_count.one")
                                                                            : QStringLiteral("macos.tmux.session_count.many"),
                                                {candidate.sessionCount});
    case SelectedRole: return row.selected;
    case RecommendedRole: return row.recommended;
    default: return {};
    }
}

QHash<int, QByteArray> TmuxSourceRowModel::roleNames() const
{
    return {{SourceRole, "source"}, {LabelRole, "label"}, {SessionsRole, "sessions"}, {SelectedRole, "selected"},
            {RecommendedRole, "recommended"}};
}

void TmuxSourceRowModel::setRows(const QList<TmuxSourceCandidate> &candidates, const QString &currentSource)
{
    const QList<TmuxSourceCandidate> options = TmuxSourcePicker::pickerOptions(candidates, currentSource);
    // Chosen among the options, so an added current source can be recommended too: with no
    // candidates and "default" in use, the single row is both selected and recommended.
    const QString recommended = TmuxSourcePicker::recommendedSource(options).value_or(QString());
    QList<TmuxSourceRow> rows;
    rows.reserve(options.size());
    for (const TmuxSourceCandidate &option : options)
        rows.append({option, option.source == currentSource, option.source == recommended});
    KeyedListModel::setRows(rows);
}
