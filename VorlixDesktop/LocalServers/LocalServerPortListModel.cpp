/*
 * Maps the fields of a port row to named QML roles and looks rows up by section and port. rowData
 * and roleNames must cover the same roles: one missing from roleNames cannot be named in QML, and
 * one missing from rowData gives an invalid value.
 */
#include "LocalServerPortListModel.h"

LocalServerPortListModel::LocalServerPortListModel(QObject *parent) : KeyedListModel(parent) {}

QVariant LocalServerPortListModel::rowData(const Row &row, int role) const
{
    switch (role) {
    // int64_t can be long, which has no QVariant constructor of its own, hence the qlonglong.
    case PortRole: return qlonglong(row.port.port);
    case ProcessRole: return row.port.process;
    case BindAddrRole: return row.port.bindAddr;
    case ListeningRole: return row.port.listening;
    case TitleRole: return row.title;
    case ScopeRole: return row.scope;
    case KeyRole: return row.key;
    case BusyRole: return row.busy;
    case ShowsOpenRole: return row.showsOpen;
    case ShowsShareRole: return row.showsShare;
    case ShowsRemoveRole: return row.showsRemove;
    case SectionRole: return row.section;
    case SectionTitleRole: return row.sectionTitle;
    default: return {};
    }
}

QHash<int, QByteArray> LocalServerPortListModel::roleNames() const
{
    return {{PortRole, "port"},           {ProcessRole, "process"},   {BindAddrRole, "bindAddr"},
            {ListeningRole, "listening"}, {TitleRole, "title"},       {ScopeRole, "scope"},
            {KeyRole, "rowKey"},          {BusyRole, "busy"},         {ShowsOpenRole, "showsOpen"},
            {ShowsShareRole, "showsShare"}, {ShowsRemoveRole, "showsRemove"}, {SectionRole, "section"},
            {SectionTitleRole, "sectionTitle"}};
}

// The pointer leads into the model's rows, so use it before they are next replaced.
const LocalServerPortListModel::Row *LocalServerPortListModel::find(int section, int64_t port) const
{
    for (const Row &row : rows()) {
        if (row.section == section && row.port.port == port)
            return &row;
    }
    return nullptr;
}
