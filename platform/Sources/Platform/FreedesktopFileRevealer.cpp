/*
 * Turns a path into a file URI and sends it to the file manager in one blocking D-Bus call, taking
 * any normal reply as success.
 */
#include "FreedesktopFileRevealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

FreedesktopFileRevealer &FreedesktopFileRevealer::shared()
{
    static FreedesktopFileRevealer revealer;
    return revealer;
}

bool FreedesktopFileRevealer::reveal(const QString &path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)}
         << QString();
    // BlockWithGui keeps the event loop running during the wait of up to 5 s, so other events can
    // be handled before this returns.
    const QDBusMessage reply = bus.call(call, QDBus::BlockWithGui, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}
