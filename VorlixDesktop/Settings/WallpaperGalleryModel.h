#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The gallery row's pictures in gallery order, with the roles "optionId",
// "displayName" (the English name, which is also its text key) and
// "thumbnail" (the picture's address for the views).
class WallpaperGalleryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The wallpaper settings own the gallery.")
public:
    enum Role { OptionIdRole = Qt::UserRole + 1, DisplayNameRole, ThumbnailRole };

    explicit WallpaperGalleryModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};
