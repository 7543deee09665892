import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit

// A captioned section of the task detail sheet: the caption in upper case,
// then the content.
ColumnLayout {
    id: section
    property string caption
    default property alias content: body.data

    Layout.fillWidth: true
    spacing: 4

    Text {
        objectName: "sectionCaption"
        text: section.caption.toUpperCase()
        textFormat: Text.PlainText
        Accessible.role: Accessible.Heading
        Accessible.name: text
        font: FontScale.micro
        color: VovevTheme.textMuted
    }
    ColumnLayout {
        id: body
        Layout.fillWidth: true
        spacing: 0
    }
}
