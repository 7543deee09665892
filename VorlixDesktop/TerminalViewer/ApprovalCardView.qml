import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.Panes
import Vorlix.UiKit
import Vorlix.TerminalViewer

// The card through which the user answers an agent that waits on them: the
// question, one button per option (or a one-line reply field when there are
// none), the last error, and a dismiss button. It only calls back; the
// placing view passes the answering state. The question, options and error
// come from outside and show as plain text. To assistive technologies the
// card is an alert named by its heading and question, announced when it
// comes, and so is a new error line; each option carries the question.
Item {
    id: card

    required property awaitingPrompt prompt
    property bool isAnswering: false
    property string errorText: ""

    signal answer(approvalOption option)
    signal sendFreeText(string text)
    signal dismiss()

    property alias freeTextReply: replyField.text
    readonly property bool canSendFreeText: ApprovalCardRules.replyToSend(freeTextReply, isAnswering) !== ""

    function sendReply() {
        const reply = ApprovalCardRules.replyToSend(freeTextReply, isAnswering)
        if (reply === "")
            return
        card.sendFreeText(reply)
        freeTextReply = ""
    }

    // The question as assistive technologies read it: bounded, as it comes from outside.
    readonly property string spokenQuestion: prompt.question.length > 400
        ? prompt.question.substring(0, 400) + "\u2026" : prompt.question

    implicitHeight: frame.height + 14
    Component.onCompleted: AccessibilityAnnouncer.announce(frame, frame.Accessible.name)

    Rectangle {
        id: frame
        objectName: "approvalCard"
        x: (card.width - width) / 2
        width: Math.max(0, Math.min(460, card.width - 32))
        height: content.implicitHeight + 28
        color: "transparent"
        Accessible.role: Accessible.AlertMessage
        Accessible.name: [heading.text, card.spokenQuestion].filter(part => part !== "").join(": ")

        VovevGlass {
            anchors.fill: parent
            tint: VovevTheme.panel
            tintOpacity: 1.0
            cornerRadius: 0
        }
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.width: 1
            border.color: VovevColor.opacity(VovevTheme.accent, 0.55)
        }

        ColumnLayout {
            id: content
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                SymbolIcon {
                    name: "hand.raised.fill"
                    size: 13
                    font.weight: Font.DemiBold
                    color: VovevTheme.accent
                }
                Text {
                    id: heading
                    objectName: "approvalHeading"
                    text: qsTr("terminal_column.approval_needed")
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    font.family: FontScale.captionSemibold.family
                    font.pixelSize: FontScale.captionSemibold.pixelSize
                    font.weight: FontScale.captionSemibold.weight
                    font.letterSpacing: 0.4
                    color: VovevTheme.accent
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                AbstractButton {
                    id: dismissButton
                    objectName: "approvalDismiss"
                    padding: 5
                    focusPolicy: Qt.TabFocus
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("macos.approval_card_view.dismiss_stays_live_in_the_terminal_on_your")
                    Accessible.name: ToolTip.text
                    Accessible.onPressAction: clicked()
                    contentItem: SymbolIcon {
                        name: "xmark"
                        size: 10
                        font.weight: Font.Bold
                        color: VovevTheme.textMuted
                    }
                    background: FocusRing { shown: dismissButton.visualFocus }
                    onClicked: card.dismiss()
                }
            }

            Text {
                objectName: "approvalQuestion"
                Layout.fillWidth: true
                visible: card.prompt.question !== ""
                text: card.prompt.question
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: FontScale.paragraph
                color: VovevTheme.textPrimary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            ColumnLayout {
                objectName: "approvalOptions"
                Layout.fillWidth: true
                visible: card.prompt.options.length > 0
                spacing: 6
                Repeater {
                    model: card.prompt.options
                    delegate: AbstractButton {
                        id: optionButton
                        required property approvalOption modelData
                        readonly property color tint: ApprovalCardRules.isCautionOption(modelData.label)
                            ? VovevTheme.reconnecting : VovevTheme.accent
                        objectName: "approvalOption" + modelData.index
                        Layout.fillWidth: true
                        enabled: !card.isAnswering
                        opacity: card.isAnswering ? 0.5 : 1.0
                        leftPadding: 10
                        rightPadding: 10
                        topPadding: 8
                        bottomPadding: 8
                        focusPolicy: Qt.TabFocus
                        Accessible.name: modelData.label
                        Accessible.description: card.spokenQuestion
                        Accessible.onPressAction: if (enabled) clicked()
                        Keys.onReturnPressed: if (enabled) clicked()
                        Keys.onEnterPressed: if (enabled) clicked()
                        contentItem: RowLayout {
                            spacing: 8
                            // The option's number (the digit the agent takes),
                            // read with the option.
                            Text {
                                objectName: "approvalOptionNumber"
                                Layout.minimumWidth: 16
                                Layout.alignment: Qt.AlignTop
                                horizontalAlignment: Text.AlignHCenter
                                text: String(optionButton.modelData.index)
                                textFormat: Text.PlainText
                                font: FontScale.mono
                                color: VovevTheme.textMuted
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            Text {
                                Layout.fillWidth: true
                                text: optionButton.modelData.label
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: FontScale.body
                                color: VovevTheme.textPrimary
                            }
                            Item { Layout.minimumWidth: 4 }
                        }
                        background: Rectangle {
                            radius: 0
                            color: VovevColor.opacity(optionButton.tint, 0.16)
                            border.width: 1
                            border.color: VovevColor.opacity(optionButton.tint, 0.45)
                            FocusRing { shown: optionButton.visualFocus }
                        }
                        onClicked: card.answer(modelData)
                    }
                }
            }

            ColumnLayout {
                objectName: "approvalReplyArea"
                Layout.fillWidth: true
                visible: card.prompt.options.length === 0
                spacing: 6
                Text {
                    Layout.fillWidth: true
                    text: qsTr("macos.approval_card_view.this_agent_is_waiting_on_you_reply_below")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: FontScale.caption
                    color: VovevTheme.textMuted
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    TextField {
                        id: replyField
                        objectName: "approvalReplyField"
                        Layout.fillWidth: true
                        enabled: !card.isAnswering
                        Accessible.name: qsTr("macos.approval_card_view.type_your_reply")
                        Accessible.description: card.spokenQuestion
                        placeholderText: qsTr("macos.approval_card_view.type_your_reply")
                        placeholderTextColor: VovevTheme.textMuted
                        font: FontScale.body
                        color: VovevTheme.textPrimary
                        leftPadding: 10
                        rightPadding: 10
                        topPadding: 8
                        bottomPadding: 8
                        background: Rectangle {
                            radius: 0
                            color: VovevTheme.chipFill
                            border.width: 1
                            border.color: VovevTheme.hairline
                        }
                        onAccepted: card.sendReply()
                    }
                    AbstractButton {
                        id: sendButton
                        objectName: "approvalSend"
                        focusPolicy: Qt.TabFocus
                        Keys.onReturnPressed: if (enabled) clicked()
                        Keys.onEnterPressed: if (enabled) clicked()
                        enabled: card.canSendFreeText
                        ToolTip.visible: hovered
                        ToolTip.text: qsTr("macos.approval_card_view.send_return")
                        Accessible.name: ToolTip.text
                        Accessible.onPressAction: if (enabled) clicked()
                        contentItem: SymbolIcon {
                            name: "arrow.up.circle.fill"
                            size: 22
                            color: card.canSendFreeText ? VovevTheme.accent : VovevColor.opacity(VovevTheme.textMuted, 0.5)
                        }
                        background: FocusRing { shown: sendButton.visualFocus }
                        onClicked: card.sendReply()
                    }
                }
            }

            Text {
                id: errorLine
                objectName: "approvalError"
                Layout.fillWidth: true
                visible: card.errorText !== ""
                text: card.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: FontScale.caption
                color: VovevTheme.reconnecting
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
                onTextChanged: if (text !== "") AccessibilityAnnouncer.announce(errorLine, text)
            }
        }
    }
}
