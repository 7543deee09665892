#pragma once

#include "SlashCommand.h"

#include <Foundation/KeyedListModel.h>

#include <QList>
#include <QtQml/qqmlregistration.h>

// The rows of the slash-command palette: the commands the draft matches,
// each known by its name, so the highlighted command keeps its row while the
// draft narrows or widens the list.
class SlashCommandPaletteModel : public KeyedListModel<SlashCommand> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the composer")
public:
    enum Role { NameRole = Qt::UserRole + 1, SummaryRole, AccessibleTextRole };

    using KeyedListModel::KeyedListModel;

    QHash<int, QByteArray> roleNames() const override;

    const QList<SlashCommand> &commands() const { return rows(); }
    void setCommands(const QList<SlashCommand> &commands) { setRows(commands); }

protected:
    QString keyOf(const SlashCommand &command) const override { return command.name; }
    QVariant rowData(const SlashCommand &command, int role) const override;
};
