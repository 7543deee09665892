/*
 * Puts a build number into the first "%@" of a template; one without a placeholder comes back
 * unchanged.
 */
#include "UpdateLabel.h"

namespace UpdateLabel {

QString upToDate(int64_t build, const QString &localizedTemplate)
{
    QString text = localizedTemplate;
    const qsizetype at = text.indexOf(QLatin1String("%@"));
    if (at < 0)
        return text;
    return text.replace(at, 2, QString::number(build));
}

} // namespace UpdateLabel
