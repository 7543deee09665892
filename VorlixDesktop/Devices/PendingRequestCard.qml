import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit

// One device waiting to sign in to the account: what it is, where and when it
// asked, how often, whether it was denied before, and its code, with Deny and
// Approve. The outcome of the last attempt shows under it when it did not
// simply succeed; the buttons rest while an attempt runs. A request decided
// here that the relay still lists says so, and offers no buttons.
Item {
    id: card
    required property string requestId
    required property string deviceName
    required property string platformName
    required property string platformSymbol
    required property string locationLine
    required property string relativeTime
    required property string askedLine
    required property bool urgent
    required property string fingerprint
    required property string resultLine
    required property bool resultIsWarning
    required property bool busy
    required property bool decided
    // A notification opened the page on this request.
    required property bool focused
    signal approveRequested()
    signal denyRequested()


    // A card that just slid under the pointer (the list changed after the
    // first press of a double click) takes no press: the user meant the one before.
    HeldPlace { id: place; item: card }

    objectName: "pending-request-" + requestId
    implicitWidth: column.implicitWidth + 28
    implicitHeight: column.implicitHeight + 28

    VovevCard { anchors.fill: parent }
    Rectangle {
        objectName: "cardOutline"
        anchors.fill: parent
        color: "transparent"
        border.width: card.focused ? 2 : 1.5
        border.color: card.focused ? VovevTheme.accent
            : card.urgent ? VovevColor.opacity(VovevTheme.statusWarn, 0.6) : "transparent"
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        Rectangle {
            objectName: "urgentBanner"
            Layout.fillWidth: true
            visible: card.urgent
            implicitHeight: bannerRow.implicitHeight + 12
            radius: 8
            color: VovevColor.opacity(VovevTheme.statusWarn, 0.16)
            RowLayout {
                id: bannerRow
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 6
                SymbolIcon { name: "exclamationmark.triangle.fill"; color: VovevTheme.statusWarn }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("macos.device_approval_view.you_already_denied_this_device_it_s_asking")
                    textFormat: Text.PlainText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    font: FontScale.captionSemibold
                    color: VovevTheme.statusWarn
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            SymbolIcon {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
                name: card.platformSymbol
                size: 18
                color: VovevTheme.accent
            }
            ColumnLayout {
                id: lines
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                Layout.alignment: Qt.AlignTop
                spacing: 3
                Row {
                    spacing: 8
                    Text {
                        id: nameText
                        objectName: "deviceName"
                        width: Math.min(implicitWidth, Math.max(0, lines.width - platformText.implicitWidth - 8))
                        text: OutsideName.shown(card.deviceName)
                        textFormat: Text.PlainText
                        Accessible.name: TextBounds.name(text)
                        elide: Text.ElideRight
                        font: FontScale.body
                        color: VovevTheme.textPrimary
                    }
                    Text {
                        id: platformText
                        anchors.baseline: nameText.baseline
                        text: card.platformName
                        textFormat: Text.PlainText
                        Accessible.name: text
                        font: FontScale.footnote
                        color: VovevTheme.textMuted
                    }
                }
                Text {
                    objectName: "locationLine"
                    Layout.fillWidth: true
                    text: card.locationLine
                    textFormat: Text.PlainText
                    Accessible.name: TextBounds.name(text)
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font: FontScale.footnote
                    color: VovevTheme.textMuted
                }
                Text {
                    text: card.relativeTime
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.footnote
                    color: VovevTheme.textMuted
                }
                Text {
                    objectName: "askedLine"
                    visible: text !== ""
                    text: card.askedLine
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.micro
                    color: VovevTheme.textMuted
                }
            }
            Rectangle {
                objectName: "fingerprintBadge"
                Layout.alignment: Qt.AlignTop
                implicitWidth: badgeColumn.implicitWidth + 20
                implicitHeight: badgeColumn.implicitHeight + 12
                radius: 8
                color: VovevColor.opacity(VovevTheme.accent, 0.14)
                ColumnLayout {
                    id: badgeColumn
                    anchors.centerIn: parent
                    spacing: 2
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        text: qsTr("macos.device_approval_view.code")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        font.family: FontScale.micro.family
                        font.pixelSize: FontScale.micro.pixelSize
                        font.letterSpacing: 1.0
                        color: VovevTheme.textMuted
                    }
                    Text {
                        objectName: "fingerprint"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.maximumWidth: 240
                        text: card.fingerprint
                        textFormat: Text.PlainText
                        Accessible.name: TextBounds.name(text)
                        elide: Text.ElideRight
                        font.family: FontScale.mono.family
                        font.pixelSize: FontScale.body.pixelSize
                        font.bold: true
                        color: VovevTheme.textPrimary
                    }
                }
            }
        }

        Text {
            objectName: "resultLine"
            Layout.fillWidth: true
            visible: text !== ""
            text: card.resultLine
            textFormat: Text.PlainText
            Accessible.name: TextBounds.name(text)
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            font: FontScale.footnote
            color: card.resultIsWarning ? VovevTheme.statusWarn : VovevTheme.textMuted
        }

        RowLayout {
            objectName: "requestButtons"
            visible: !card.decided
            spacing: 10
            GlassButton {
                objectName: "deny-request-" + card.requestId
                Accessible.description: AccessibleIdentifiers.describe("device-deny")
                enabled: !card.busy
                kind: GlassButtonStyle.Quiet
                text: qsTr("macos.device_approval_view.deny")
                onPressed: place.pressStarted()
                onClicked: if (place.takePress()) card.denyRequested()
            }
            GlassButton {
                objectName: "approve-request-" + card.requestId
                Accessible.description: AccessibleIdentifiers.describe("device-approve")
                enabled: !card.busy
                kind: GlassButtonStyle.Prominent
                text: qsTr("macos.device_approval_view.approve")
                onPressed: place.pressStarted()
                onClicked: if (place.takePress()) card.approveRequested()
            }
        }
    }
}
