import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit
import Vorlix.Foundation
import Vorlix.Panes

// The awaiting-you card of a floating panel: the question the pane waits on,
// its answers as buttons, a reply field and a way to dismiss it. Answers go
// through the panel's viewer model (its prompt answers); question and answers
// are the agent's own text, shown as plain text.
Rectangle {
    id: card

    required property AwaitingPromptAnswers answers
    readonly property awaitingPrompt prompt: answers.visibleAwaiting


    implicitHeight: column.implicitHeight + 28
    radius: 10
    color: VovevTheme.panel
    border.width: 1
    border.color: VovevTheme.hairline

    Column {
        id: column
        x: 14
        y: 14
        width: card.width - 28
        spacing: 8

        Text {
            width: parent.width
            text: qsTr("macos.approval_card_view.this_agent_is_waiting_on_you_reply_below")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: FontScale.caption
            color: VovevTheme.textMuted
        }
        Text {
            objectName: "awaitingQuestion"
            width: parent.width
            text: card.prompt.question
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            font: FontScale.body
            color: VovevTheme.textPrimary
        }
        Flow {
            width: parent.width
            spacing: 6
            visible: card.prompt.hasChoices
            Repeater {
                model: card.prompt.options
                delegate: GlassButton {
                    required property var modelData
                    objectName: "awaitingOption_" + modelData.index
                    compact: true
                    enabled: !card.answers.isAnswering
                    text: modelData.index + ". " + modelData.label
                    onClicked: card.answers.answerOption(modelData)
                }
            }
        }
        Row {
            width: parent.width
            spacing: 6
            TextField {
                id: reply
                objectName: "awaitingReply"
                width: parent.width - sendReply.width - dismiss.width - 2 * parent.spacing
                enabled: !card.answers.isAnswering
                font: FontScale.body
                placeholderText: qsTr("macos.approval_card_view.type_your_reply")
                onAccepted: sendReply.clicked()
            }
            GlassButton {
                id: sendReply
                compact: true
                enabled: !card.answers.isAnswering && reply.text.trim().length > 0
                text: qsTr("macos.approval_card_view.send_return")
                onClicked: {
                    card.answers.answerWithText(reply.text)
                    reply.text = ""
                }
            }
            GlassButton {
                id: dismiss
                objectName: "awaitingDismiss"
                rowControl: GlassButtonStyle.IconRowControl
                iconName: "xmark"
                Accessible.name: qsTr("macos.approval_card_view.dismiss_stays_live_in_the_terminal_on_your")
                onClicked: card.answers.dismissAwaiting()
            }
        }
        Text {
            objectName: "awaitingError"
            width: parent.width
            visible: card.answers.answerError.length > 0
            text: card.answers.answerError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: FontScale.caption
            color: VovevTheme.reconnecting
        }
    }
}
