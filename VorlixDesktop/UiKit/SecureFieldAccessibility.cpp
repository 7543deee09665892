/*
 * Hands QML's request straight to SecureFieldAccessible::adopt and returns its answer.
 */
#include "SecureFieldAccessibility.h"

#include "SecureFieldAccessible.h"

bool SecureFieldAccessibility::adopt(QQuickItem *field)
{
    return SecureFieldAccessible::adopt(field);
}
