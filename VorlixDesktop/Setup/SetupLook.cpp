/*
 * Maps a readiness row's status text to the symbol and tone the setup pages draw, without keeping
 * any state.
 */
#include "SetupLook.h"

#include <QJSEngine>
#include <QQmlEngine>

SetupLook *SetupLook::create(QQmlEngine *, QJSEngine *)
{
    // The QML engine takes ownership of the singleton returned here.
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
    // "pending" ends here, and so does any unrecognised text.
    return QStringLiteral("circle.dashed");
}

Tone::Value SetupLook::rowTone(const QString &status)
{
    if (status == QLatin1String("waiting"))
        return Tone::Accent;
    if (status == QLatin1String("done"))
        return Tone::Ok;
    if (status == QLatin1String("failed"))
        return Tone::Warn;
    // "active" is muted like "pending"; only its symbol sets it apart.
    return Tone::Muted;
}
