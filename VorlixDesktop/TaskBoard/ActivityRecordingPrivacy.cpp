#include "ActivityRecordingPrivacy.h"

#include <Foundation/DiagnosticsSettingsFile.h>

namespace ActivityRecordingPrivacy {

bool isEnabled()
{
    // A number is a switch too (0 is off), as the daemon reads it.
    return DiagnosticsSettingsFile::switchValue(QString::fromLatin1(key)).value_or(true);
}

bool setEnabled(bool enabled, QString *error)
{
    return DiagnosticsSettingsFile::setBool(QString::fromLatin1(key), enabled, error);
}

} // namespace ActivityRecordingPrivacy
