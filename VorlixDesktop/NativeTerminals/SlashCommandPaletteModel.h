#pragma once

#include "SlashCommand.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The rows of the slash-command palette: the commands the draft matches.
class SlashCommandPaletteModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the composer")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, SummaryRole, AccessibleTextRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_commands.size()); }
    const QList<SlashCommand> &commands() const { return m_commands; }
    // Replaces the rows when they differ.
    void setCommands(const QList<SlashCommand> &commands);

Q_SIGNALS:
    void countChanged();

private:
    QList<SlashCommand> m_commands;
};
