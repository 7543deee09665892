#pragma once

#include <DeviceApprovalCore/DeviceApprovalActionResult.h>
#include <DeviceApprovalCore/DeviceApprovalPendingRequest.h>

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// The devices waiting for this account's approval, newest first, as the
// Devices page lists them: one row per request with the lines its card shows,
// the outcome of the last approve or deny, whether one is running, and
// whether a notification opened the page on it.
class PendingRequestListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The device approval store owns its lists.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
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
        FocusedRole,
    };

    struct Row {
        DeviceApprovalPendingRequest request;
        std::optional<DeviceApprovalActionResult> result;
        bool busy = false;     // its approve or deny runs
        bool focused = false;  // a notification opened the page on it
        bool operator==(const Row &) const = default;
    };

    // `now` gives the current time in milliseconds since 1970 (the clock when empty).
    explicit PendingRequestListModel(std::function<int64_t()> now = {}, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<Row> &rows() const { return m_rows; }
    // The same requests in the same order only change their rows' data.
    void setRows(const QList<Row> &rows);
    // Every row's texts again (the language or the time changed).
    void refreshTexts();
    // The row of a request, or -1.
    Q_INVOKABLE int indexOf(const QString &requestId) const;

Q_SIGNALS:
    void countChanged();

private:
    std::function<int64_t()> m_now;
    QList<Row> m_rows;
};
