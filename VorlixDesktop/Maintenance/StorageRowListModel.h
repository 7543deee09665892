#pragma once

#include <Foundation/KeyedListModel.h>

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Where a row of the scan's progress list stands.
enum class StorageRowProgress { Pending, Current, Done };

// One row of the storage tab, with what it shows.
struct StorageRow {
    QString key;
    QString label;
    QString symbol;
    QString sizeText;         // the measured size ("—" while pending in the progress list)
    QString reclaimableText;  // empty when nothing is reclaimable
    double fraction = 0;      // of the total
    StorageRowProgress progress = StorageRowProgress::Done;
    bool muted = false;       // precious state: never removed
    bool operator==(const StorageRow &) const = default;
};

// Rows of the storage tab: the scan's progress list or the breakdown's
// categories, keyed by their key.
class StorageRowListModel : public KeyedListModel<StorageRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the storage tab.")
public:
    // StorageRowProgress under the names views compare the "progress" role with.
    enum class Progress { Pending = int(StorageRowProgress::Pending), Current = int(StorageRowProgress::Current),
                          Done = int(StorageRowProgress::Done) };
    Q_ENUM(Progress)
    using Row = StorageRow;
    enum Role { KeyRole = Qt::UserRole + 1, LabelRole, SymbolRole, SizeRole, ReclaimableRole, FractionRole,
                ProgressRole, MutedRole };

    explicit StorageRowListModel(QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const Row &row) const override { return row.key; }
    QVariant rowData(const Row &row, int role) const override;
};
