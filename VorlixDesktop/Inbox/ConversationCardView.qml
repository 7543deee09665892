import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Inbox

// A structured message as a card: a stripe in its kind's colour, the kind
// badge with the time and sender, then its title, summary, decision block,
// sections, facts, links and footnote. A decision is answered in two steps:
// an option is picked, then confirmed with Send (Return) or dropped with
// Cancel (Escape); `chosen` hands the confirmed key to the host.
Item {
    id: view
    required property inboxMessage message
    // The sender when the message names no agent.
    property string sourceName
    // When the view was built: times and the deadline are read against it.
    property date now: new Date()
    signal chosen(string key)

    readonly property conversationCard card: message.card
    readonly property decisionBlock block: message.decisionBlock
    readonly property bool isOpen: card.isOpenDecision
    // The option picked and waiting for Send or Cancel.
    property string chosenOptionKey: ""
    readonly property var pendingOption: {
        if (chosenOptionKey === "")
            return null
        const options = card.options
        for (let i = 0; i < options.length; ++i) {
            if (options[i].key === chosenOptionKey)
                return options[i]
        }
        return null
    }
    readonly property color kindColor: (VovevTheme.dark, VovevTheme.accent, VovevTheme.tone(card.kindTone))
    readonly property color kindInk: CardInk.ink(kindColor, VovevTheme.textPrimary, VovevTheme.dark)

    function readable(color) { return CardInk.ink(color, VovevTheme.textPrimary, VovevTheme.dark) }
    function pick(key) {
        if (message.isAnswering || chosenOptionKey !== "")
            return
        chosenOptionKey = key
        sendButton.forceActiveFocus()
    }
    function cancel() { chosenOptionKey = "" }
    function send() {
        const key = chosenOptionKey
        chosenOptionKey = ""
        if (key !== "")
            view.chosen(key)
    }

    objectName: "conversation-card"
    implicitHeight: column.implicitHeight + 16
    implicitWidth: 420
    Accessible.role: Accessible.Grouping
    Accessible.name: card.hasTitle ? TextBounds.name(card.title) : kindLabel.text
    Accessible.description: AccessibleIdentifiers.describe(objectName)

    VovevCard { anchors.fill: parent }
    Rectangle {
        objectName: "cardKindStripe"
        x: 0
        y: 8
        width: 3
        height: Math.max(0, parent.height - 16)
        color: view.kindColor
    }

    ColumnLayout {
        id: column
        x: 15
        y: 8
        width: view.width - 27
        spacing: 4

        // Header: kind badge, time, sender.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            RowLayout {
                spacing: 4
                SymbolIcon {
                    name: view.card.kindSymbol
                    size: 10
                    font.weight: Font.DemiBold
                    color: view.kindInk
                }
                Text {
                    id: kindLabel
                    objectName: "cardKindLabel"
                    text: LanguageManager.fill(qsTr(view.card.kindLabelKey), view.card.kindLabelArguments).toUpperCase()
                    textFormat: Text.PlainText
                    font: FontScale.micro
                    color: view.kindInk
                    maximumLineCount: 1
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Text {
                text: InboxStyle.cardTime(view.message.createdAtMs, view.now)
                textFormat: Text.PlainText
                font: FontScale.footnote
                color: VovevTheme.textMuted
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
            Text {
                Layout.maximumWidth: column.width / 2
                text: (view.message.sender !== "" ? view.message.sender : view.sourceName).toUpperCase()
                textFormat: Text.PlainText
                font: FontScale.footnote
                color: VovevTheme.textMuted
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        // Title, with the release's build beside it.
        RowLayout {
            visible: view.card.hasTitle
            Layout.fillWidth: true
            spacing: 8
            TextEdit {
                objectName: "cardTitle"
                Layout.fillWidth: true
                text: TextBounds.bounded(view.card.title).shown
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font: FontScale.subtitle
                color: VovevTheme.textPrimary
                selectionColor: VovevColor.opacity(VovevTheme.accent, 0.35)
                Accessible.role: Accessible.StaticText
                Accessible.name: TextBounds.name(text)
            }
            Text {
                visible: view.card.hasTitleDetail
                text: "(" + view.card.titleDetail + ")"
                textFormat: Text.PlainText
                font: FontScale.mono
                color: VovevTheme.textMuted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        TextEdit {
            visible: view.card.hasSummary
            Layout.fillWidth: true
            text: TextBounds.bounded(view.card.summary).shown
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font: FontScale.bodyRegular
            color: VovevTheme.textPrimary
            selectionColor: VovevColor.opacity(VovevTheme.accent, 0.35)
            Accessible.role: Accessible.StaticText
            Accessible.name: TextBounds.name(text)
        }

        // Options, then the confirm row for the picked one.
        ColumnLayout {
            visible: view.card.options.length > 0
            Layout.fillWidth: true
            spacing: 4
            // However many options the card offers, they are at most
            // `maximumHeight` high and the rest scroll within it.
            BoundedListView {
                objectName: "card-options"
                spacing: 4
                maximumHeight: 320
                model: view.card.options
                delegate: DecisionOptionRow {
                    required property cardOption modelData
                    width: ListView.view.width
                    option: modelData
                    cardIsOpen: view.isOpen
                    answerable: view.block.canAnswer
                    kindColor: view.kindColor
                    kindInk: view.kindInk
                    onPicked: view.pick(modelData.key)
                }
            }
            RowLayout {
                id: confirmRow
                objectName: "decision-confirm"
                visible: view.block.canAnswer && view.pendingOption !== null
                Layout.fillWidth: true
                Layout.topMargin: 4
                spacing: 8
                Text {
                    Layout.fillWidth: true
                    text: view.pendingOption === null ? ""
                        : qsTr("macos.inbox_view.decision_confirm_question") + " " + view.pendingOption.key
                          + " \u00B7 " + view.pendingOption.label
                    textFormat: Text.PlainText
                    font: FontScale.caption
                    color: VovevTheme.textPrimary
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                GlassButton {
                    objectName: "decision-cancel"
                    kind: GlassButtonStyle.Quiet
                    compact: true
                    text: qsTr("macos.inbox_view.decision_cancel")
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                    focusPolicy: Qt.StrongFocus
                    onClicked: view.cancel()
                    Keys.onReturnPressed: view.send()
                    Keys.onEnterPressed: view.send()
                    Keys.onEscapePressed: view.cancel()
                }
                GlassButton {
                    id: sendButton
                    objectName: "decision-send"
                    kind: GlassButtonStyle.Prominent
                    compact: true
                    text: qsTr("macos.inbox_view.decision_send_answer")
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                    focusPolicy: Qt.StrongFocus
                    HeldPlace { id: sendPlace; item: confirmRow }
                    onPressed: sendPlace.pressStarted()
                    onClicked: if (sendPlace.takePress()) view.send()
                    // Return sends and Escape cancels while the confirm row holds the focus.
                    Keys.onReturnPressed: view.send()
                    Keys.onEnterPressed: view.send()
                    Keys.onEscapePressed: view.cancel()
                }
            }
        }

        // Sending, or the failure and what the relay recorded.
        RowLayout {
            visible: view.message.isAnswering
            spacing: 4
            ProgressSpinner {
                running: parent.visible
                Layout.preferredWidth: 12
                Layout.preferredHeight: 12
            }
            Text {
                text: qsTr("macos.inbox_view.decision_sending")
                textFormat: Text.PlainText
                font: FontScale.caption
                color: VovevTheme.textPrimary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Text {
            objectName: "decision-failure"
            Accessible.description: AccessibleIdentifiers.describe(objectName)
            visible: !view.message.isAnswering && view.block.failureKey !== ""
            Layout.fillWidth: true
            text: view.block.failureKey === "" ? "" : qsTr(view.block.failureKey)
            textFormat: Text.PlainText
            font: FontScale.caption
            color: view.readable(VovevTheme.statusErr)
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "decision-server-state"
            Accessible.description: AccessibleIdentifiers.describe(objectName)
            visible: !view.message.isAnswering && view.block.serverKey !== ""
            Layout.fillWidth: true
            text: view.block.serverKey === "" ? ""
                : LanguageManager.fill(qsTr(view.block.serverKey), view.block.serverArguments)
            textFormat: Text.PlainText
            font: FontScale.footnote
            color: view.block.serverIsError ? view.readable(VovevTheme.statusErr) : VovevTheme.textMuted
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        BoundedListView {
            objectName: "card-sections"
            visible: count > 0
            Layout.topMargin: 2
            spacing: 6
            maximumHeight: 480
            model: view.card.sections
            delegate: ColumnLayout {
                required property cardSection modelData
                required property int index
                objectName: "card-section-" + index
                width: ListView.view.width
                spacing: 2
                Text {
                    visible: modelData.hasHeading
                    Layout.fillWidth: true
                    text: modelData.headingText.shown.toUpperCase()
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: FontScale.micro
                    color: VovevTheme.textMuted
                    Accessible.role: Accessible.StaticText
                    Accessible.name: TextBounds.name(text)
                }
                TextEdit {
                    Layout.fillWidth: true
                    text: modelData.contentText.shown
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font: FontScale.bodyRegular
                    color: VovevTheme.textPrimary
                    selectionColor: VovevColor.opacity(VovevTheme.accent, 0.35)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.contentText.accessibleName
                }
            }
        }

        // Label and value per fact; the labels' column is as wide as the
        // widest label made so far, at most a third of the card.
        BoundedListView {
            id: facts
            objectName: "card-facts"
            visible: count > 0
            Layout.topMargin: 2
            spacing: 2
            maximumHeight: 240
            property real widestLabel: 0
            model: view.card.facts
            delegate: RowLayout {
                required property cardFact modelData
                required property int index
                objectName: "card-fact-" + index
                width: ListView.view.width
                spacing: 12
                Text {
                    Layout.preferredWidth: Math.min(facts.widestLabel, facts.width / 3)
                    Layout.alignment: Qt.AlignLeft | Qt.AlignBaseline
                    text: TextBounds.name(modelData.label).toUpperCase()
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: FontScale.micro
                    color: VovevTheme.textMuted
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Component.onCompleted: facts.widestLabel = Math.max(facts.widestLabel, implicitWidth)
                }
                TextEdit {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignLeft | Qt.AlignBaseline
                    text: TextBounds.bounded(modelData.value).shown
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font: FontScale.caption
                    color: modelData.readable ? view.readable((VovevTheme.dark, VovevTheme.accent, VovevTheme.tone(modelData.tone))) : VovevTheme.textPrimary
                    selectionColor: VovevColor.opacity(VovevTheme.accent, 0.35)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: TextBounds.name(text)
                }
            }
        }

        BoundedListView {
            id: artifacts
            objectName: "card-artifacts"
            visible: count > 0
            Layout.topMargin: 2
            spacing: 2
            maximumHeight: 240
            model: view.card.artifacts
            delegate: RowLayout {
                required property cardArtifact modelData
                required property int index
                objectName: "card-artifact-" + index
                width: ListView.view.width
                spacing: 4
                SymbolIcon {
                    name: modelData.symbol
                    size: 10
                    font.weight: Font.DemiBold
                    color: VovevTheme.textMuted
                }
                Text {
                    Layout.maximumWidth: artifacts.width / 2
                    text: TextBounds.name(modelData.label)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: FontScale.captionSemibold
                    color: VovevTheme.textPrimary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                TextEdit {
                    Layout.fillWidth: true
                    text: TextBounds.bounded(modelData.ref).shown
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    font: FontScale.mono
                    color: VovevTheme.textMuted
                    clip: true
                    selectionColor: VovevColor.opacity(VovevTheme.accent, 0.35)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: TextBounds.name(text)
                }
            }
        }

        Text {
            visible: view.card.hasFootnote
            Layout.fillWidth: true
            text: view.card.footnote
            textFormat: Text.PlainText
            font: FontScale.footnote
            color: VovevTheme.textMuted
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
