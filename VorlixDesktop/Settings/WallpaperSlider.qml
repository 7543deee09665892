import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit

// One wallpaper slider: a header line with its label and value text, then
// the slider, which stores every move at once.
ColumnLayout {
    id: row
    property string identifier
    property string label
    property string valueText
    property real value
    property real from
    property real to
    property real stepSize
    signal moved(real value)
    spacing: 4

    RowLayout {
        Layout.fillWidth: true
        Text {
            text: row.label
            textFormat: Text.PlainText
            Accessible.ignored: true
            font: FontScale.paragraph
            color: VovevTheme.textPrimary
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: row.identifier + "Value"
            text: row.valueText
            textFormat: Text.PlainText
            Accessible.name: text
            font: FontScale.footnote
            color: VovevTheme.textMuted
        }
    }
    Slider {
        id: slider
        objectName: row.identifier
        Layout.fillWidth: true
        Accessible.name: row.label
        Accessible.description: AccessibleIdentifiers.describe(row.identifier)
        from: row.from
        to: row.to
        stepSize: row.stepSize
        snapMode: Slider.SnapAlways
        value: row.value
        onMoved: {
            row.moved(value)
            value = Qt.binding(() => row.value)
        }
        palette.dark: VovevTheme.accent
    }
}
