/*
 * Reads the copy-on-select setting and puts terminal text on the clipboard; an explicit copy takes
 * the same path but ignores the setting.
 */
#include "MacCopyOnSelect.h"

#include <DesktopIsolationCore/UserDefaults.h>

#include <QClipboard>

namespace MacCopyOnSelect {

bool isEnabled(const UserDefaults *defaults)
{
    if (!defaults || !defaults->contains(QLatin1String(settingKey)))
        return true;
    return defaults->value(QLatin1String(settingKey)).toBool();
}

bool write(const QString &text, bool isEnabled, QClipboard *clipboard)
{
    if (!isEnabled || !clipboard || text.trimmed().isEmpty())
        return false;
    clipboard->setText(text, QClipboard::Clipboard);
    // Read back, so that true means the clipboard really holds this text.
    return clipboard->text(QClipboard::Clipboard) == text;
}

bool writeExplicit(const QString &text, QClipboard *clipboard)
{
    return write(text, true, clipboard);
}

} // namespace MacCopyOnSelect
