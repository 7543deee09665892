#pragma once

#include <Foundation/ActionOutcome.h>
#include <DeviceApprovalCore/DeviceApprovalPendingRequest.h>

#include <Foundation/KeyedListModel.h>

#include <QList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// One pending request's row: the request, the outcome of the last approve or
// deny, whether one is running, and whether a notification opened the page on it.
struct PendingRequestRow {
    DeviceApprovalPendingRequest request;
    // The last approve or deny: none after a success; a decision that went
    // through while the relay still lists the request says so.
    ActionOutcome outcome;
    bool busy = false;     // its approve or deny runs, or went through
    bool decided = false;  // its approve or deny went through: it waits for nothing
    bool focused = false;  // a notification opened the page on it
    bool operator==(const PendingRequestRow &) const = default;
};

// The devices waiting for this account's approval, newest first, as the
// Devices page lists them, keyed by request id, each with the lines its card
// shows.
class PendingRequestListModel : public KeyedListModel<PendingRequestRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The device approval store owns its lists.")
public:
    using Row = PendingRequestRow;

    enum Role {
        RequestIdRole = Qt::UserRole + 1,
        DeviceNameRole,
        PlatformNameRole,
        PlatformSymbolRole,
        LocationLineRole,
        RelativeTimeRole,
        AskedLineRole,
        UrgentRole,
        FingerprintRole,
        ResultLineRole,
        ResultIsWarningRole,
        BusyRole,
        DecidedRole,
        FocusedRole,
    };

    // `now` gives the current time in milliseconds since 1970 (the clock when empty).
    explicit PendingRequestListModel(std::function<int64_t()> now = {}, QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;
    // The row of a request, or -1.
    Q_INVOKABLE int indexOf(const QString &requestId) const { return indexOfKey(requestId); }

protected:
    QString keyOf(const Row &row) const override { return row.request.requestId; }
    QVariant rowData(const Row &row, int role) const override;

private:
    std::function<int64_t()> m_now;
};
