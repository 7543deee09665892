/*
 * Puts an accessible name on the item that holds a pop-up's content item, by way of that item's
 * attached accessibility object.
 */
#include "PopupAccessibility.h"

#include <QMetaType>
#include <QQuickItem>
#include <QtQml/qqml.h>

bool PopupAccessibility::name(QObject *popup, const QString &name)
{
    auto *content = popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
    // The item a pop-up shows in holds its content item.
    QQuickItem *shown = content ? content->parentItem() : nullptr;
    // The attached type is found by its name at run time; while the meta-type system doesn't know
    // it, the call returns false.
    const QMetaType attachedType = QMetaType::fromName("QQuickAccessibleAttached*");
    if (!shown || !attachedType.metaObject())
        return false;
    const QQmlAttachedPropertiesFunc attach = qmlAttachedPropertiesFunction(shown, attachedType.metaObject());
    QObject *accessible = attach ? qmlAttachedPropertiesObject(shown, attach, true) : nullptr;
    return accessible && accessible->setProperty("name", name);
}
