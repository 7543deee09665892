/*
 * Gives QML the instance taken from QmlStores, and looks the title up on every call so that it
 * follows the language.
 */
#include "VorlixTerminalCommands.h"

#include <Foundation/LanguageManager.h>
#include <Foundation/QmlStores.h>

VorlixTerminalCommands *VorlixTerminalCommands::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<VorlixTerminalCommands>(engine);
}

QString VorlixTerminalCommands::newTerminalTitle()
{
    return LanguageManager::text(QString::fromLatin1(newTerminalTitleKey));
}
