/*
 * Serves a list of surfaces to QML as a flat, read-only model whose rows are set once, in the
 * constructor, so no change signals are sent.
 */
#include "SurfaceListModel.h"

SurfaceListModel::SurfaceListModel(QList<VorlixSurface> rows, QObject *parent)
    : QAbstractListModel(parent), m_rows(std::move(rows))
{
}

int SurfaceListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent must report none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SurfaceListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const VorlixSurface &surface = m_rows.at(index.row());
    switch (role) {
    case SurfaceRole:
        return QVariant::fromValue(surface);
    case SurfaceIdRole:
        return surface.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> SurfaceListModel::roleNames() const
{
    return {{SurfaceRole, "surface"}, {SurfaceIdRole, "surfaceId"}};
}
