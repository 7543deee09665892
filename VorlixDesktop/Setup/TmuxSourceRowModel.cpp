#include "TmuxSourceRowModel.h"

#include "TmuxSourcePicker.h"

#include <Foundation/LanguageManager.h>

TmuxSourceRowModel::TmuxSourceRowModel(QObject *parent) : QAbstractListModel(parent) {}

int TmuxSourceRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_options.size());
}

QVariant TmuxSourceRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_options.size())
        return {};
    const TmuxSourceCandidate &candidate = m_options.at(index.row());
    switch (role) {
    case SourceRole: return candidate.source;
    case LabelRole: return TmuxSourcePicker::label(candidate.source);
    case SessionsRole:
        return LanguageManager::shared().format(candidate.sessionCount == 1 ? QStringLiteral("macos.tmux.session_count.one")
                                                                            : QStringLiteral("macos.tmux.session_count.many"),
                                                {candidate.sessionCount});
    case SelectedRole: return candidate.source == m_current;
    case RecommendedRole: return candidate.source == m_recommended;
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
    const QString recommended = TmuxSourcePicker::recommendedSource(options).value_or(QString());
    if (options == m_options && currentSource == m_current && recommended == m_recommended)
        return;
    beginResetModel();
    m_options = options;
    m_current = currentSource;
    m_recommended = recommended;
    endResetModel();
}

void TmuxSourceRowModel::retranslate()
{
    if (!m_options.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_options.size()) - 1));
}
