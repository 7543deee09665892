#pragma once

#include <Foundation/LanguageManager.h>
#include <TerminalViewerCore/TextRules.h>

#include <QString>
#include <QVariantList>

// The area's texts: every sentence the agent-team code shows is looked up
// with LanguageManager::text (brought in here), and typed names trimmed alike.
namespace CrewText {

// White space and line breaks trimmed from both ends.
inline QString trimmed(const QString &value)
{
    return TextRules::trimmedWhiteSpaceAndNewlines(value).toString();
}

} // namespace CrewText
