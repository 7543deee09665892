/*
 * Turns PlatformNotification rows into the values that QML delegates read by role name. rowData
 * maps a role to a value, roleNames gives the role its QML name, and keyOf in the header
 * identifies a row by its notification id. Absent optional parts become an empty string or 0, so a
 * delegate can bind to them without testing for undefined.
 */
#include "InboxNotificationListModel.h"

#include "InboxStyle.h"

#include <UiKit/BoundedText.h>

#include <QDateTime>

InboxNotificationListModel::InboxNotificationListModel(QObject *parent) : KeyedListModel(parent)
{
}

QVariant InboxNotificationListModel::rowData(const PlatformNotification &notification, int role) const
{
    switch (role) {
    case NotificationIdRole:
        return notification.id;
    case TitleRole:
        return BoundedText::row(notification.title);
    case BodyRole:
        return BoundedText::row(notification.body);
    case KindRole:
        return notification.kind;
    case CreatedAtMsRole:
        // A double holds whole milliseconds exactly up to 2^53, far beyond present epoch values
        // near 1.7e12.
        return double(notification.createdAtMs);
    case AgeRole:
        // Computed against the clock at the moment of reading, so a shown age stands still until
        // the view reads this role again.
        return InboxStyle::age(double(notification.createdAtMs), double(QDateTime::currentMSecsSinceEpoch()));
    case ReadRole:
        return notification.read;
    case HasFileRole:
        return notification.isFile();
    case FilenameRole:
        return BoundedText::row(notification.file ? notification.file->filename : QString());
    case SizeRole:
        return qint64(notification.file ? notification.file->size : 0);
    case SizeTextRole:
        return InboxStyle::bytes(notification.file ? notification.file->size : 0);
    case MimeTypeRole:
        return notification.file ? notification.file->mimeType : QString();
    case PaneIdRole:
        return notification.paneId.value_or(QString());
    case PaneLabelRole:
        return BoundedText::row(notification.paneLabel.value_or(QString()));
    default:
        return {};
    }
}

// A role has to be in the enum, in rowData and here: one without a name here can't be bound from a
// delegate.
QHash<int, QByteArray> InboxNotificationListModel::roleNames() const
{
    return {{NotificationIdRole, "notificationId"},
            {TitleRole, "title"},
            {BodyRole, "body"},
            {KindRole, "kind"},
            {CreatedAtMsRole, "createdAtMs"},
            {AgeRole, "age"},
            {ReadRole, "read"},
            {HasFileRole, "hasFile"},
            {FilenameRole, "filename"},
            {SizeRole, "size"},
            {SizeTextRole, "sizeText"},
            {MimeTypeRole, "mimeType"},
            {PaneIdRole, "paneId"},
            {PaneLabelRole, "paneLabel"}};
}
