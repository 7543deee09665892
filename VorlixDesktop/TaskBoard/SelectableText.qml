import QtQuick
import Vorlix.UiKit

// Outside text the user may select and copy: plain text, wrapped, read-only.
TextEdit {
    textFormat: TextEdit.PlainText
    readOnly: true
    selectByMouse: true
    wrapMode: TextEdit.Wrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    selectionColor: VovevColor.opacity(VovevTheme.accent, 0.35)
}
