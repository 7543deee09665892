import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit
import Vorlix.Foundation
import Vorlix.NativeTerminals

// A pane's transcript: read-only, selectable, ANSI-coloured text that follows
// the output while the view sits at the bottom and pauses while the user
// reads further up. The host connects `canvas` to its pane viewer (changes in,
// resync requests out) and reads its pinned state and paused count.
// Selecting with the mouse copies the text when copy-on-select is on.
Item {
    id: view

    property real fontSize: 13
    property bool isActive: true
    property bool wallpaperActive: false
    readonly property alias canvas: transcript
    readonly property alias textEdit: edit
    readonly property bool darkCanvas: VovevTheme.dark || wallpaperActive

    function scrollToBottom() {
        flick.contentY = Math.max(0, flick.contentHeight - flick.height)
    }
    function reportViewport() {
        transcript.viewportChanged(flick.contentHeight, flick.contentY, flick.height)
    }

    TranscriptCanvas {
        id: transcript
        fontSize: view.fontSize
        dark: view.darkCanvas
        onScrollToBottomRequested: Qt.callLater(view.scrollToBottom)
        onFindRequested: findBar.open()
        onCopyRequested: edit.copy()
        onSelectAllRequested: edit.selectAll()
    }

    Rectangle {
        anchors.fill: parent
        visible: !view.wallpaperActive
        color: transcript.backgroundColor
    }

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: edit.contentHeight + 16
        boundsBehavior: Flickable.StopAtBounds
        onContentYChanged: view.reportViewport()
        onContentHeightChanged: if (transcript.pinnedToBottom) view.scrollToBottom()
        onHeightChanged: if (transcript.pinnedToBottom) view.scrollToBottom()

        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
            width: 8
        }

        TextEdit {
            id: edit
            objectName: "transcriptText"
            x: 10
            y: 8
            width: flick.width - 20
            readOnly: true
            selectByMouse: view.isActive
            persistentSelection: true
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            font: transcript.font
            color: transcript.foregroundColor
            selectionColor: VovevColor.opacity(VovevTheme.accent, 0.35)
            selectedTextColor: color
            // Read as a read-only text, as a screen reader reads the live terminal's rows.
            Accessible.role: Accessible.EditableText
            Accessible.readOnly: true
            Accessible.multiLine: true
            Component.onCompleted: transcript.document = edit.textDocument
            // Ctrl+Shift+Down jumps back to the live output here too: a read-only
            // text has no selection to extend with it.
            Keys.onShortcutOverride: event => {
                if (event.key === Qt.Key_Down && event.modifiers === (Qt.ControlModifier | Qt.ShiftModifier))
                    event.accepted = true
            }
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Down && event.modifiers === (Qt.ControlModifier | Qt.ShiftModifier)) {
                    transcript.jumpToLive()
                    event.accepted = true
                }
            }
            // Web links open in the browser on a click; nothing else opens.
            onLinkActivated: link => transcript.openLink(link)

            HoverHandler {
                cursorShape: edit.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.IBeamCursor
            }

            PointHandler {
                acceptedButtons: Qt.LeftButton
                onActiveChanged: if (!active && edit.selectedText.length > 0) transcript.copyOnSelect(edit.selectedText)
            }
        }
    }

    Rectangle {
        id: findBar
        objectName: "transcriptFindBar"
        property int matchStart: -1
        function open() {
            visible = true
            findField.forceActiveFocus()
            findField.selectAll()
        }
        function search(backward) {
            const from = backward ? Math.max(0, edit.selectionStart) : edit.selectionEnd
            matchStart = transcript.findNext(findField.text, from, backward)
            if (matchStart >= 0) {
                edit.select(matchStart, matchStart + findField.text.length)
                const rect = edit.positionToRectangle(matchStart)
                if (rect.y + edit.y < flick.contentY || rect.y + edit.y + rect.height > flick.contentY + flick.height)
                    flick.contentY = Math.max(0, Math.min(rect.y + edit.y - flick.height / 2, flick.contentHeight - flick.height))
            }
        }
        visible: false
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        width: 300
        height: 32
        radius: 8
        color: VovevTheme.panel
        border.width: 1
        border.color: VovevTheme.hairline

        Row {
            anchors.fill: parent
            anchors.margins: 4
            spacing: 4
            TextField {
                id: findField
                width: parent.width - 3 * 28 - 3 * parent.spacing
                height: parent.height
                font: FontScale.caption
                placeholderText: qsTr("native_terminals.find.placeholder")
                onAccepted: findBar.search(false)
                onTextChanged: findBar.matchStart = -1
                Keys.onEscapePressed: findBar.visible = false
            }
            GlassButton {
                rowControl: GlassButtonStyle.IconRowControl
                iconName: "chevron.up"
                Accessible.name: qsTr("native_terminals.find.previous")
                onClicked: findBar.search(true)
            }
            GlassButton {
                rowControl: GlassButtonStyle.IconRowControl
                iconName: "chevron.down"
                Accessible.name: qsTr("native_terminals.find.next")
                onClicked: findBar.search(false)
            }
            GlassButton {
                rowControl: GlassButtonStyle.IconRowControl
                iconName: "xmark"
                Accessible.name: qsTr("native_terminals.find.close")
                onClicked: findBar.visible = false
            }
        }
    }
}
