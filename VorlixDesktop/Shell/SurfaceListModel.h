#pragma once

#include "VorlixSurface.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// A list of the main window's surfaces, for the rail and the app commands:
// one row per surface, its value under the role "surface".
class SurfaceListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The router owns its surface lists.")
public:
    enum Role { SurfaceRole = Qt::UserRole + 1, SurfaceIdRole };

    explicit SurfaceListModel(QList<VorlixSurface> rows, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<VorlixSurface> &rows() const { return m_rows; }
    // The surface at `row` (QML iterates the list with it).
    Q_INVOKABLE VorlixSurface at(int row) const { return m_rows.value(row); }

private:
    QList<VorlixSurface> m_rows;
};
