import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.TerminalViewer
import Vorlix.Inbox

// One notification: its kind badge, title, body and pane, its age and an
// unread dot. A click on an unread notification marks it read.
Item {
    id: row
    required property string notificationId
    required property string title
    required property string body
    required property string kind
    required property bool read
    // Worded by the model.
    required property string age
    required property string paneId
    required property string paneLabel
    signal readRequested()

    readonly property string paneText: MacPaneIdentity.displayText(paneId, paneLabel)

    objectName: "inbox-notification-" + notificationId
    implicitHeight: content.implicitHeight + 16
    Accessible.role: read ? Accessible.StaticText : Accessible.Button
    Accessible.name: TextBounds.name(OutsideName.shown(title))
    Accessible.description: AccessibleIdentifiers.describe(objectName, TextBounds.name(OutsideName.shownText(body)))
    Accessible.onPressAction: if (!read) readRequested()

    InboxRowBackground {
        anchors.fill: parent
        hovered: hover.hovered
        unread: !row.read
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: if (!row.read) row.readRequested() }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 10
        InboxKindBadge {
            Layout.alignment: Qt.AlignTop
            kind: row.kind
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: OutsideName.shown(row.title)
                textFormat: Text.PlainText
                font: FontScale.body
                color: row.read ? VovevTheme.textMuted : VovevTheme.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.ignored: true
            }
            TextEdit {
                visible: row.body !== ""
                Layout.fillWidth: true
                Layout.maximumHeight: fontMetrics.lineSpacing * 2 + 2
                clip: true
                text: OutsideName.shownText(row.body)
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font: FontScale.footnote
                color: VovevTheme.textMuted
                selectionColor: VovevColor.opacity(VovevTheme.accent, 0.35)
                Accessible.role: Accessible.StaticText
                Accessible.name: TextBounds.name(text)
                FontMetrics { id: fontMetrics; font: FontScale.footnote }
            }
            InboxTag {
                visible: row.paneText !== ""
                text: "\u2192 " + OutsideName.shown(row.paneText)
                tint: VovevTheme.accent
                CopyPaneIdMenu {
                    anchors.fill: parent
                    paneId: row.paneId.trim() === "" ? "" : row.paneId
                }
            }
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 4
            Text {
                Layout.alignment: Qt.AlignRight
                objectName: "inbox-notification-age"
                text: row.age
                textFormat: Text.PlainText
                font: FontScale.micro
                color: VovevTheme.textMuted
                Accessible.ignored: true
            }
            Rectangle {
                visible: !row.read
                Layout.alignment: Qt.AlignRight
                Layout.preferredWidth: 7
                Layout.preferredHeight: 7
                radius: 3.5
                color: VovevTheme.accent
            }
        }
    }
}
