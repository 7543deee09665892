#include "SlashCommandPaletteModel.h"

int SlashCommandPaletteModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_commands.size());
}

QVariant SlashCommandPaletteModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_commands.size())
        return {};
    const SlashCommand &command = m_commands.at(index.row());
    switch (role) {
    case NameRole:
        return command.name;
    case SummaryRole:
        return command.summary;
    case AccessibleTextRole:
        return QLatin1Char('/') + command.name + QStringLiteral(", ") + command.summary;
    default:
        return {};
    }
}

QHash<int, QByteArray> SlashCommandPaletteModel::roleNames() const
{
    return {{NameRole, "name"}, {SummaryRole, "summary"}, {AccessibleTextRole, "accessibleText"}};
}

void SlashCommandPaletteModel::setCommands(const QList<SlashCommand> &commands)
{
    if (commands == m_commands)
        return;
    const bool countChanges = commands.size() != m_commands.size();
    beginResetModel();
    m_commands = commands;
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}
