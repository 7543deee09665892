#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The accent themes in their order, with the roles "themeId" (the raw
// value), "label" (its name, which is also its text key) and "accent" (the
// theme's accent colour), for the colour theme card's swatches.
class ThemeSwatchModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
public:
    enum Role { ThemeIdRole = Qt::UserRole + 1, LabelRole, AccentRole };

    explicit ThemeSwatchModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};
