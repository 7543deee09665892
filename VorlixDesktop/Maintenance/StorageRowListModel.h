#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Rows of the storage tab: the scan's progress list or the breakdown's
// categories, each with what its row shows. Rows are keyed: a change of their
// state updates them in place.
class StorageRowListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the storage tab.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum class Progress { Pending, Current, Done };
    Q_ENUM(Progress)

    struct Row {
        QString key;
        QString label;
        QString symbol;
        QString sizeText;         // the measured size ("—" while pending in the progress list)
        QString reclaimableText;  // empty when nothing is reclaimable
        double fraction = 0;      // of the total
        Progress progress = Progress::Done;
        bool muted = false;       // precious state: never removed
        bool operator==(const Row &) const = default;
    };
    enum Role { KeyRole = Qt::UserRole + 1, LabelRole, SymbolRole, SizeRole, ReclaimableRole, FractionRole,
                ProgressRole, MutedRole };

    explicit StorageRowListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<Row> &rows() const { return m_rows; }
    void setRows(const QList<Row> &rows);

Q_SIGNALS:
    void countChanged();

private:
    QList<Row> m_rows;
};
