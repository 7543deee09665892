#include "SetupLook.h"

#include <QJSEngine>
#include <QQmlEngine>

SetupLook *SetupLook::create(QQmlEngine *, QJSEngine *)
{
    return new SetupLook();
}

QString SetupLook::rowSymbol(const QString &status)
{
    if (status == QLatin1String("active"))
        return QStringLiteral("arrow.triangle.2.circlepath");
    if (status == QLatin1String("waiting"))
        return QStringLiteral("iphone.slash");
    if (status == QLatin1String("done"))
        return QStringLiteral("checkmark.circle.fill");
    if (status == QLatin1String("failed"))
        return QStringLiteral("exclamationmark.triangle.fill");
    return QStringLiteral("circle.dashed");
}

QString SetupLook::rowTone(const QString &status)
{
    if (status == QLatin1String("waiting"))
        return QStringLiteral("accent");
    if (status == QLatin1String("done"))
        return QStringLiteral("ok");
    if (status == QLatin1String("failed"))
        return QStringLiteral("warn");
    return QStringLiteral("muted");
}
