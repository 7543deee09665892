#pragma once

#include <RelayClientCore/LocalServerPort.h>

#include <Foundation/KeyedListModel.h>

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One port row of the Local Servers page: its section (0 shared, 1
// discovered, as LocalServersPage::Section) and that section's title, the
// port and what its row shows and offers.
struct LocalServerPortRow {
    int section = 0;
    QString sectionTitle;
    LocalServerPort port;
    QString title;
    QString scope;
    QString key;
    bool busy = false;
    bool showsOpen = false;
    bool showsShare = false;
    bool showsRemove = false;
    bool operator==(const LocalServerPortRow &) const = default;
};

// The port rows of the Local Servers page, section by section, keyed by
// their section and key.
class LocalServerPortListModel : public KeyedListModel<LocalServerPortRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of a Local Servers page.")
public:
    using Row = LocalServerPortRow;
    enum Role {
        PortRole = Qt::UserRole + 1,
        ProcessRole,
        BindAddrRole,
        ListeningRole,
        TitleRole,
        ScopeRole,
        KeyRole,
        BusyRole,
        ShowsOpenRole,
        ShowsShareRole,
        ShowsRemoveRole,
        SectionRole,
        SectionTitleRole,
    };

    explicit LocalServerPortListModel(QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;
    // The row of a port in a section, or null.
    const Row *find(int section, int64_t port) const;

protected:
    QString keyOf(const Row &row) const override { return QString::number(row.section) + QLatin1Char(':') + row.key; }
    QVariant rowData(const Row &row, int role) const override;
};
