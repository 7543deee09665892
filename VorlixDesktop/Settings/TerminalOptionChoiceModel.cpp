/*
 * Serves a list of choices fixed at construction, and maps both from a row to its value and from a
 * value back to its row. With no setter, the count stays constant.
 */
#include "TerminalOptionChoiceModel.h"

TerminalOptionChoiceModel::TerminalOptionChoiceModel(QList<Choice> choices, QObject *parent)
    : QAbstractListModel(parent), m_choices(std::move(choices))
{
}

int TerminalOptionChoiceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_choices.size());
}

QVariant TerminalOptionChoiceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_choices.size())
        return {};
    const Choice &choice = m_choices.at(index.row());
    switch (role) {
    case LabelRole:
        return choice.label;
    case TranslatedRole:
        return choice.translated;
    case ValueRole:
        return choice.value;
    default:
        return {};
    }
}

QHash<int, QByteArray> TerminalOptionChoiceModel::roleNames() const
{
    return {{LabelRole, "label"}, {TranslatedRole, "translated"}, {ValueRole, "value"}};
}

int TerminalOptionChoiceModel::indexOfValue(const QVariant &value) const
{
    // Values are compared as numbers, so the text "14" finds a choice of 14. Anything that is not
    // a number is refused here, or it would read as 0 and match a choice of 0.
    bool ok = false;
    const double wanted = value.toDouble(&ok);
    if (!ok)
        return -1;
    for (int row = 0; row < m_choices.size(); ++row) {
        if (m_choices.at(row).value.toDouble() == wanted)
            return row;
    }
    return -1;
}

QVariant TerminalOptionChoiceModel::valueAt(int row) const
{
    // A row of -1 from indexOfValue() is allowed and gives an invalid value.
    return row >= 0 && row < m_choices.size() ? m_choices.at(row).value : QVariant();
}
