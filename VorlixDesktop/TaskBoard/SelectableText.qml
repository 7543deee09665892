import QtQuick
import Vorlix.UiKit

// Outside text the user may select and copy: plain text, wrapped, read-only,
// laid out bounded (`text` is the bounded part of `whole`).
TextEdit {
    id: selectable
    property string whole
    text: TextBounds.bounded(whole).shown
    textFormat: TextEdit.PlainText
    readOnly: true
    selectByMouse: true
    wrapMode: TextEdit.Wrap
    Accessible.role: Accessible.StaticText
    Accessible.name: TextBounds.name(text)
    selectionColor: VovevColor.opacity(VovevTheme.accent, 0.35)
}
