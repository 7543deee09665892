#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The tab picker's segments in order, with the roles "tabId" (the raw value)
// and "titleKey" (the text key of its title).
class SettingsTabModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
public:
    enum Role { TabIdRole = Qt::UserRole + 1, TitleKeyRole };

    explicit SettingsTabModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The sections of a tab, top to bottom (empty for an unknown tab).
    Q_INVOKABLE QStringList sections(const QString &tab) const;
};
