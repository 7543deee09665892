import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Maintenance

// One group of an uninstall plan: its title, then a row per item (title, the
// item's target and where it lies, and its reason when it has one), or
// "None" when the group is empty.
ColumnLayout {
    id: group
    required property string title
    required property UninstallItemModel items
    required property color tint

    spacing: 6
    Text {
        text: group.title
        textFormat: Text.PlainText
        Accessible.role: Accessible.Heading
        Accessible.name: text
        font: FontScale.subtitle
        color: group.tint
    }
    Text {
        objectName: "noneText"
        visible: group.items.count === 0
        text: qsTr("macos.uninstall_section.none")
        textFormat: Text.PlainText
        Accessible.name: text
        font: FontScale.footnote
        color: VovevTheme.textMuted
    }
    // However many files the tool found, the group is at most
    // `maximumHeight` high and the rest scroll within it.
    BoundedListView {
        objectName: "uninstallItems"
        spacing: 6
        maximumHeight: 280
        model: group.items
        delegate: ColumnLayout {
            id: item
            required property string key
            required property string title
            required property string line
            required property string reason
            objectName: "uninstallItem-" + key
            width: ListView.view.width
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: TextBounds.bounded(item.title).shown
                textFormat: Text.PlainText
                Accessible.name: TextBounds.name(text)
                wrapMode: Text.Wrap
                font: FontScale.body
                color: VovevTheme.textPrimary
            }
            TextEdit {
                Layout.fillWidth: true
                text: TextBounds.bounded(item.line).shown
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                Accessible.role: Accessible.StaticText
                Accessible.name: TextBounds.name(text)
                font: FontScale.mono
                color: VovevTheme.textMuted
            }
            Text {
                Layout.fillWidth: true
                visible: item.reason !== ""
                text: TextBounds.bounded(item.reason).shown
                textFormat: Text.PlainText
                Accessible.name: TextBounds.name(text)
                wrapMode: Text.Wrap
                font: FontScale.footnote
                color: VovevTheme.textMuted
            }
        }
    }
}
