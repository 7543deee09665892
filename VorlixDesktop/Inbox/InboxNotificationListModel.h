#pragma once

#include <Foundation/KeyedListModel.h>
#include <RelayClientCore/PlatformNotification.h>

#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// Notifications for the Inbox page's rows: the files agents sent, or the
// other notifications, newest first.
class InboxNotificationListModel : public KeyedListModel<PlatformNotification> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Published by the Inbox store")
public:
    enum Role {
        NotificationIdRole = Qt::UserRole + 1,
        TitleRole,
        BodyRole,
        KindRole,
        CreatedAtMsRole,
        // The short age, in the app's language now.
        AgeRole,
        ReadRole,
        HasFileRole,
        FilenameRole,
        SizeRole,
        // The file's size as the row says it ("2 KB").
        SizeTextRole,
        MimeTypeRole,
        PaneIdRole,
        PaneLabelRole,
    };

    explicit InboxNotificationListModel(QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;

protected:
    QVariant rowData(const PlatformNotification &row, int role) const override;
    QString keyOf(const PlatformNotification &row) const override { return row.id; }
};
