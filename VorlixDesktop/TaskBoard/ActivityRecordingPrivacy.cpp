#include "ActivityRecordingPrivacy.h"

#include <Foundation/DiagnosticsSettingsFile.h>

namespace ActivityRecordingPrivacy {

bool isEnabled()
{
    return DiagnosticsSettingsFile::boolValue(QString::fromLatin1(key)).value_or(true);
}

bool setEnabled(bool enabled, QString *error)
{
    return DiagnosticsSettingsFile::setBool(QString::fromLatin1(key), enabled, error);
}

} // namespace ActivityRecordingPrivacy
