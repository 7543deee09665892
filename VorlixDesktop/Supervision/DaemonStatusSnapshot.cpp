/*
 * Turns the status tool's text into a snapshot by reading it line by line and matching exact,
 * case-sensitive keys. Unknown keys and malformed lines are skipped, so text without a known key
 * yields the default snapshot: not running, not paired and the permissions unknown.
 */
#include "DaemonStatusSnapshot.h"

#include <DaemonProvisionCore/ToolText.h>

#include <QRegularExpression>
#include <QStringList>

namespace {

// Trims whitespace except line breaks, so a carriage return stays in the value.
QString trimmed(const QString &s)
{
    // The excluded characters count as line breaks here although isSpace() accepts them. A value
    // of "yes" followed by a carriage return therefore does not equal "yes".
    auto trimmable = [](QChar c) { return c.isSpace() && c != QLatin1Char('\r') && c != QLatin1Char('\n')
                                          && c != QChar(0x0B) && c != QChar(0x0C) && c != QChar(0x85)
                                          && c != QChar(0x2028) && c != QChar(0x2029); };
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && trimmable(s.at(begin)))
        ++begin;
    while (end > begin && trimmable(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}

// Any other word leaves the field as it was, so a permission the tool cannot tell stays empty
// instead of turning into a denial.
void applyGrant(std::optional<bool> &field, const QString &value, const char *yes, const char *no)
{
    if (value == QLatin1String(yes))
        field = true;
    else if (value == QLatin1String(no))
        field = false;
}

} // namespace

DaemonStatusSnapshot DaemonStatusSnapshot::parse(const QString &text)
{
    DaemonStatusSnapshot s;
    bool loaded = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // The separator needs a space on both sides and may occur once. "pid : 812" gives two
        // pieces; "pid: 812" gives one and "version : a : b" three, so both are skipped.
        const QStringList pieces = line.split(QStringLiteral(" : "));
        if (pieces.size() != 2)
            continue;
        const QString key = trimmed(pieces.at(0));
        const QString value = trimmed(pieces.at(1));
        if (key == QLatin1String("launchd loaded"))
            loaded = value == QLatin1String("yes");
        else if (key == QLatin1String("pid"))
            s.pid = ToolText::parseSignedInteger(value);
        else if (key == QLatin1String("paired"))
            s.isPaired = value == QLatin1String("yes");
        else if (key == QLatin1String("version"))
            s.version = value;
        else if (key == QLatin1String("automation"))
            applyGrant(s.daemonAutomationGranted, value, "granted", "denied");
        else if (key == QLatin1String("accessibility"))
            applyGrant(s.daemonAccessibilityGranted, value, "granted", "denied");
        else if (key == QLatin1String("full disk access"))
            applyGrant(s.daemonFullDiskAccessGranted, value, "granted", "denied");
        else if (key == QLatin1String("ios connected"))
            applyGrant(s.daemonIosConnected, value, "yes", "no");
    }
    // Decided after the loop because the two lines may come in either order. With "launchd loaded
    // : no" and "pid : 812" the snapshot keeps the pid but is not running.
    s.isRunning = loaded && s.pid.has_value();
    return s;
}
