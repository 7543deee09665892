/*
 * Gives QML the name and summary of each command, and one text for accessibility that joins them,
 * such as "/help, Show help" for the help command.
 */
#include "SlashCommandPaletteModel.h"

QVariant SlashCommandPaletteModel::rowData(const SlashCommand &command, int role) const
{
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
