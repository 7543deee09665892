import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Inbox

// One file an agent sent: its name, size and type, and its age with an
// unread dot; a spinner while it is being fetched. Pressing it fetches the
// file and hands it to the desktop.
AbstractButton {
    id: row
    required property string notificationId
    required property string title
    required property bool read
    required property bool hasFile
    required property string filename
    // Bytes; a double, as sizes pass 2 GiB.
    // Worded by the model, as the age.
    required property string sizeText
    required property string mimeType
    required property string age
    property bool isOpening: false
    signal openRequested()

    objectName: "inbox-file-" + notificationId
    enabled: !isOpening
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    implicitHeight: content.implicitHeight + 16
    Accessible.role: Accessible.Button
    Accessible.name: hasFile ? filename : title
    Accessible.description: AccessibleIdentifiers.describe(objectName, meta.visible ? meta.text : "")
    Accessible.onPressAction: if (enabled) openRequested()
    onClicked: openRequested()

    background: InboxRowBackground {
        hovered: row.hovered
        unread: !row.read
    }

    contentItem: RowLayout {
        id: content
        spacing: 10
        SymbolIcon {
            Layout.leftMargin: 10
            name: "doc.fill"
            size: 15
            color: VovevTheme.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: OutsideName.shown(row.hasFile ? row.filename : row.title)
                textFormat: Text.PlainText
                font: FontScale.body
                color: VovevTheme.textPrimary
                elide: Text.ElideMiddle
                maximumLineCount: 1
                Accessible.ignored: true
            }
            Text {
                id: meta
                objectName: "inbox-file-meta"
                visible: row.hasFile
                Layout.fillWidth: true
                text: row.sizeText + "  \u00B7  " + row.mimeType
                textFormat: Text.PlainText
                font: FontScale.micro
                color: VovevTheme.textMuted
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.ignored: true
            }
        }
        ProgressSpinner {
            visible: row.isOpening
            running: visible
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            Layout.rightMargin: 10
        }
        SymbolIcon {
            visible: !row.isOpening && row.hovered
            Layout.rightMargin: 10
            name: "arrow.down.circle"
            size: 13
            color: VovevTheme.accent
        }
        RowLayout {
            visible: !row.isOpening && !row.hovered
            Layout.rightMargin: 10
            spacing: 6
            Rectangle {
                visible: !row.read
                Layout.preferredWidth: 7
                Layout.preferredHeight: 7
                radius: 3.5
                color: VovevTheme.accent
            }
            Text {
                objectName: "inbox-file-age"
                text: row.age
                textFormat: Text.PlainText
                font: FontScale.micro
                color: VovevTheme.textMuted
                Accessible.ignored: true
            }
        }
    }
}
