#pragma once

#include <QString>

class QClipboard;
class UserDefaults;

// Copying terminal text to the clipboard: the copy-on-select setting
// ("mossyLantern.macCopyOnSelect", on when missing) and the writer that the
// page's selection events and the explicit copy command share. Blank text is
// never written; other text is written untrimmed.
namespace MacCopyOnSelect {

inline constexpr char settingKey[] = "mossyLantern.macCopyOnSelect";

bool isEnabled(const UserDefaults *defaults);
// False when off, or the text is empty or only blanks and line breaks.
bool write(const QString &text, bool isEnabled, QClipboard *clipboard);
bool writeExplicit(const QString &text, QClipboard *clipboard);

} // namespace MacCopyOnSelect
