import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Setup

// When the relay will only register this computer in place of another one of
// the account: pick the computer it replaces and confirm with the account
// password, or add it as another computer by pairing with the phone.
ColumnLayout {
    id: card
    objectName: "macRecoveryCard"
    required property PairingSetupStore store
    spacing: 10


    Text {
        Layout.fillWidth: true
        text: qsTr("setup.macRecovery.title")
        textFormat: Text.PlainText
        Accessible.name: text
        wrapMode: Text.Wrap
        font: FontScale.title
        color: VovevTheme.textPrimary
    }
    Text {
        Layout.fillWidth: true
        text: qsTr("setup.macRecovery.question")
        textFormat: Text.PlainText
        Accessible.name: text
        wrapMode: Text.Wrap
        font: FontScale.bodyRegular
        color: VovevTheme.textMuted
    }
    // However many computers the account holds, the choice is at most
    // `maximumHeight` high and the rest scroll within it.
    BoundedListView {
        objectName: "recoveryCandidates"
        maximumHeight: 240
        model: card.store.recoveryCandidates
        delegate: Button {
            id: candidate
            required property var candidateId
            required property string name
            required property string lastSeen
            required property bool selected
            HeldPlace { id: place; item: candidate }

            readonly property string shownName: TextBounds.name(OutsideName.shown(name))

            objectName: "recoveryCandidate-" + candidateId
            width: ListView.view.width
            flat: true
            padding: 4
            Accessible.name: shownName
            Accessible.checkable: true
            Accessible.checked: selected
            Accessible.onPressAction: clicked()
            onPressed: place.pressStarted()
            onClicked: if (place.takePress()) card.store.recoveryCandidates.select(candidateId)
            contentItem: RowLayout {
                spacing: 8
                SymbolIcon {
                    Layout.alignment: Qt.AlignTop
                    name: candidate.selected ? "largecircle.fill.circle" : "circle"
                    size: 14
                    color: candidate.selected ? VovevTheme.accent : VovevTheme.textMuted
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Text {
                        Layout.fillWidth: true
                        text: candidate.shownName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: FontScale.body
                        color: VovevTheme.textPrimary
                    }
                    Text {
                        text: candidate.lastSeen
                        textFormat: Text.PlainText
                        font: FontScale.caption
                        color: VovevTheme.textMuted
                    }
                }
            }
            background: Rectangle { color: candidate.hovered ? VovevTheme.hoverFill : "transparent" }
        }
    }
    TextField {
        id: password
        objectName: "recoveryPassword"
        Layout.fillWidth: true
        echoMode: TextInput.Password
        placeholderText: qsTr("setup.macRecovery.password")
        Accessible.name: placeholderText
        text: card.store.replacementPassword
        onTextEdited: card.store.replacementPassword = text
    }
    Text {
        Layout.fillWidth: true
        text: qsTr("setup.macRecovery.reauthHint")
        textFormat: Text.PlainText
        Accessible.name: text
        wrapMode: Text.Wrap
        font: FontScale.caption
        color: VovevTheme.textMuted
    }
    Text {
        objectName: "recoveryError"
        Layout.fillWidth: true
        visible: card.store.macReplacementError !== ""
        text: card.store.macReplacementError
        textFormat: Text.PlainText
        Accessible.name: text
        wrapMode: Text.Wrap
        font: FontScale.caption
        color: VovevTheme.statusErr
    }
    RowLayout {
        spacing: 10
        GlassButton {
            objectName: "recoveryReplace"
            kind: GlassButtonStyle.Prominent
            text: qsTr("setup.macRecovery.replace")
            enabled: !card.store.macReplacementInFlight
            onClicked: card.store.replaceMac()
        }
        GlassButton {
            objectName: "recoveryAddAnother"
            kind: GlassButtonStyle.Quiet
            text: qsTr("setup.macRecovery.addAnother")
            enabled: !card.store.macReplacementInFlight
            onClicked: card.store.addAnotherComputer()
        }
        BusyIndicator {
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            running: card.store.macReplacementInFlight
            visible: running
        }
    }
}
