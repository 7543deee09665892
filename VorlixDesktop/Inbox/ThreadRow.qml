import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.TerminalViewer
import Vorlix.Inbox

// One agent thread: its colour dot, name and tags (ended, open decisions,
// waiting on you), the pane it runs in, its last message; its age and unread
// count, or, while hovered, Mark read and Delete. Pressing the row opens it.
AbstractButton {
    id: row
    required property string slug
    required property string agentDisplay
    required property string agentColor
    required property string lastPreview
    // The last message's age, worded by the model.
    required property string lastAge
    required property int unreadCount
    required property string paneId
    required property string paneLabel
    required property bool ended
    required property int waitingCount
    required property int decisionCount
    signal openRequested()
    signal readRequested()
    signal deleteRequested()

    readonly property string paneText: MacPaneIdentity.displayText(paneId, paneLabel)
    // Hover also counts while the pointer is over the row's own buttons.
    readonly property bool pointerInside: hoverArea.hovered || row.hovered

    // A row that just slid under the pointer takes no press on its buttons.
    HeldPlace { id: place; item: row }

    objectName: "inbox-thread-" + slug
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    implicitHeight: content.implicitHeight + 16
    Accessible.role: Accessible.Button
    Accessible.name: TextBounds.name(OutsideName.shown(agentDisplay))
    Accessible.description: AccessibleIdentifiers.describe(objectName, TextBounds.name(OutsideName.shown(lastPreview)))
    Accessible.onPressAction: openRequested()
    onClicked: openRequested()


    background: InboxRowBackground {
        hovered: row.pointerInside
        unread: row.unreadCount > 0
        animated: true
        focused: row.visualFocus
    }

    HoverHandler { id: hoverArea }

    contentItem: RowLayout {
        id: content
        spacing: 10

        Rectangle {
            Layout.leftMargin: 10
            Layout.preferredWidth: 9
            Layout.preferredHeight: 9
            radius: 4.5
            color: InboxStyle.agentColor(row.agentColor, VovevTheme.accent)
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 2
            RowLayout {
                spacing: 6
                Layout.fillWidth: true
                Text {
                    objectName: "inbox-thread-name"
                    // Whole pixels: a layout that rounds a fractional width
                    // down would elide a name that fits.
                    Layout.preferredWidth: Math.ceil(implicitWidth)
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    Layout.fillWidth: true
                    text: OutsideName.shown(row.agentDisplay)
                    textFormat: Text.PlainText
                    font: FontScale.body
                    color: VovevTheme.textPrimary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Accessible.ignored: true
                }
                InboxTag {
                    visible: row.ended
                    text: qsTr("inbox.row.ended")
                    tint: VovevTheme.textMuted
                }
                DecisionCountCapsule {
                    objectName: "inbox-thread-decision-count"
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                    visible: row.decisionCount >= 1
                    count: row.decisionCount
                }
                InboxTag {
                    objectName: "inbox-thread-waiting-count"
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                    visible: !row.ended && row.waitingCount >= 1
                    text: LanguageManager.fill(qsTr("macos.inbox_view.waiting_count"), [row.waitingCount])
                    tint: VovevTheme.textMuted
                }
                Item { Layout.fillWidth: true }
            }
            Text {
                id: paneLine
                visible: row.paneText !== ""
                Layout.fillWidth: true
                text: OutsideName.shown(row.paneText)
                textFormat: Text.PlainText
                font: FontScale.caption
                color: VovevTheme.textMuted
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                CopyPaneIdMenu {
                    anchors.fill: parent
                    paneId: row.paneId.trim() === "" ? "" : row.paneId
                }
            }
            Text {
                objectName: "inbox-thread-preview"
                Layout.fillWidth: true
                text: OutsideName.shown(row.lastPreview)
                textFormat: Text.PlainText
                font: FontScale.footnote
                color: VovevTheme.textMuted
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        // While hovered: Mark read (when unread) and Delete.
        RowLayout {
            visible: row.pointerInside
            Layout.leftMargin: 6
            Layout.rightMargin: 10
            spacing: 4
            GlassButton {
                objectName: "inbox-thread-mark-read"
                visible: row.unreadCount > 0
                iconName: "checkmark.circle"
                Accessible.name: qsTr("inbox.row.mark_read")
                onPressed: place.pressStarted()
                onClicked: if (place.takePress()) row.readRequested()
                LazyToolTip { shown: parent.hovered; text: qsTr("inbox.row.mark_read") }
            }
            GlassButton {
                objectName: "inbox-thread-delete"
                iconName: "trash"
                Accessible.name: qsTr("inbox.row.delete_thread")
                onPressed: place.pressStarted()
                onClicked: if (place.takePress()) row.deleteRequested()
                LazyToolTip { shown: parent.hovered; text: qsTr("inbox.row.delete_thread") }
            }
        }
        ColumnLayout {
            visible: !row.pointerInside
            Layout.leftMargin: 6
            Layout.rightMargin: 10
            spacing: 3
            Text {
                Layout.alignment: Qt.AlignRight
                objectName: "inbox-thread-age"
                text: row.lastAge
                textFormat: Text.PlainText
                font: FontScale.micro
                color: VovevTheme.textMuted
                Accessible.ignored: true
            }
            InboxCountBadge {
                Layout.alignment: Qt.AlignRight
                visible: row.unreadCount >= 1
                count: row.unreadCount
            }
        }
    }
}
