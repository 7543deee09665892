import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Inbox

// A plain message of a thread: the user's replies on the right, tinted with
// the accent, the agent's on the left, each as wide as the list allows less
// a 40-point margin on the other side. Under a reply, what became of it
// (a button that jumps to the agent's answer when that is loaded); under a
// report that answers an earlier message, a button that jumps back to it.
Item {
    id: bubble
    required property inboxMessage message
    signal jumpRequested()
    // The body was cut: the user asks for the whole message.
    signal showAllRequested()

    readonly property bool outgoing: message.isOutgoing
    readonly property color markerColor: message.markerTone === 2 ? VovevTheme.statusErr
        : message.markerTone === 1 ? VovevTheme.statusWarn : VovevTheme.textMuted


    objectName: "inbox-message-" + message.messageId
    implicitHeight: card.height
    implicitWidth: 200

    Item {
        id: card
        // Its width comes from the list's width alone, never from its own
        // text, and its texts are given that width when they are made (a
        // positioner, not a layout, which would size them only later): a
        // bubble that changes height after the list placed it, or whose width
        // follows how its text wraps, can keep the list laying itself out.
        width: Math.max(80, bubble.width - 40)
        height: column.implicitHeight + 14
        x: bubble.outgoing ? bubble.width - width : 0

        VovevCard { anchors.fill: parent }
        Rectangle {
            anchors.fill: parent
            color: bubble.outgoing ? VovevColor.opacity(VovevTheme.accent, 0.22) : "transparent"
        }

        Column {
            id: column
            x: 10
            y: 7
            width: card.width - 20
            spacing: 3

            // Outside texts are laid out bounded; the body's "Show all"
            // opens the whole message as a file.
            BoundedTextView {
                visible: bubble.message.hasTitle
                width: parent.width
                content: bubble.message.titleText
                offersShowAll: false
                font: FontScale.captionSemibold
                color: VovevTheme.textPrimary
            }
            BoundedTextView {
                objectName: "inbox-message-body"
                visible: !bubble.message.bodyText.isEmpty
                width: parent.width
                content: bubble.message.bodyText
                font: FontScale.footnote
                color: VovevTheme.textPrimary
                onShowAllRequested: bubble.showAllRequested()
            }
            BoundedTextView {
                visible: bubble.message.hasSummary
                width: parent.width
                content: bubble.message.summaryText
                offersShowAll: false
                font: FontScale.footnote
                color: VovevTheme.textMuted
            }
            // However many sections, they are at most `maximumHeight` high
            // and the rest scroll within it.
            BoundedListView {
                objectName: "inbox-message-sections"
                visible: count > 0
                width: parent.width
                spacing: 3
                maximumHeight: 360
                model: bubble.message.sections
                delegate: Column {
                    required property cardSection modelData
                    required property int index
                    objectName: "inbox-message-section-" + index
                    width: ListView.view.width
                    spacing: 1
                    Text {
                        visible: modelData.hasHeading
                        width: parent.width
                        text: modelData.headingText.shown
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: FontScale.micro
                        color: VovevTheme.accent
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.headingText.accessibleName
                    }
                    BoundedTextView {
                        visible: modelData.hasContent
                        width: parent.width
                        content: modelData.contentText
                        offersShowAll: false
                        font: FontScale.micro
                        color: VovevTheme.textMuted
                    }
                }
            }
            RowLayout {
                visible: bubble.message.isFailed
                spacing: 4
                SymbolIcon { name: "exclamationmark.triangle.fill"; size: 9; color: VovevTheme.systemOrangeText }
                Text {
                    text: qsTr("macos.inbox_view.failed_to_send")
                    textFormat: Text.PlainText
                    font: FontScale.micro
                    color: VovevTheme.systemOrangeText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            // What became of a reply: a button to the answer when it is loaded.
            AbstractButton {
                id: marker
                objectName: "inbox-answer-marker"
                visible: bubble.message.hasMarker
                enabled: bubble.message.hasJumpTarget
                hoverEnabled: true
                implicitWidth: markerRow.implicitWidth
                implicitHeight: markerRow.implicitHeight
                Accessible.role: enabled ? Accessible.Button : Accessible.StaticText
                Accessible.name: markerText.text
                Accessible.description: AccessibleIdentifiers.describe(objectName)
                Accessible.onPressAction: if (enabled) bubble.jumpRequested()
                onClicked: bubble.jumpRequested()
                contentItem: RowLayout {
                    id: markerRow
                    spacing: 3
                    SymbolIcon { name: bubble.message.markerSymbol; size: 9; color: bubble.markerColor }
                    Text {
                        id: markerText
                        text: bubble.message.hasMarker ? qsTr(bubble.message.markerLabelKey) : ""
                        textFormat: Text.PlainText
                        font: FontScale.micro
                        color: bubble.markerColor
                    }
                }
                background: Item {}
                LazyToolTip { shown: marker.enabled && marker.hovered; text: qsTr("macos.inbox_view.jump_to_answer") }
            }
            // A report's jump back to the question it answers.
            AbstractButton {
                objectName: "inbox-answer-card-jump"
                visible: !bubble.message.hasMarker && bubble.message.isReport && bubble.message.hasJumpTarget
                implicitWidth: questionRow.implicitWidth
                implicitHeight: questionRow.implicitHeight
                Accessible.role: Accessible.Button
                Accessible.name: questionText.text
                Accessible.description: AccessibleIdentifiers.describe(objectName)
                Accessible.onPressAction: bubble.jumpRequested()
                onClicked: bubble.jumpRequested()
                contentItem: RowLayout {
                    id: questionRow
                    spacing: 3
                    SymbolIcon { name: "arrow.up"; size: 9; color: VovevTheme.accent }
                    Text {
                        id: questionText
                        text: qsTr("macos.inbox_view.jump_to_question")
                        textFormat: Text.PlainText
                        font: FontScale.micro
                        color: VovevTheme.accent
                    }
                }
                background: Item {}
            }
        }
    }
}
