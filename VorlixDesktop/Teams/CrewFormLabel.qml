import QtQuick.Layouts
import QtQuick
import Vorlix.UiKit

// The label in front of a create form's field, 66 points wide.
Text {
    Layout.preferredWidth: 66
    textFormat: Text.PlainText
    font: FontScale.caption
    color: VovevTheme.textMuted
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
