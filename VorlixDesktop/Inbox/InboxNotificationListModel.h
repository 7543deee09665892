#pragma once

#include "InboxRowsModel.h"

#include <RelayClientCore/PlatformNotification.h>

#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// Notifications for the Inbox page's rows: the files agents sent, or the
// other notifications, newest first.
class InboxNotificationListModel : public InboxRowsModel<PlatformNotification> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Published by the Inbox store")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        NotificationIdRole = Qt::UserRole + 1,
        TitleRole,
        BodyRole,
        KindRole,
        CreatedAtMsRole,
        ReadRole,
        HasFileRole,
        FilenameRole,
        SizeRole,
        MimeTypeRole,
        PaneIdRole,
        PaneLabelRole,
    };

    explicit InboxNotificationListModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

Q_SIGNALS:
    void countChanged();

protected:
    QString keyOf(const PlatformNotification &row) const override { return row.id; }
};
