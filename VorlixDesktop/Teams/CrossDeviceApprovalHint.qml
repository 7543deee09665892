import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell

// Says that the relay holds back the account's other computers while this
// device's approval is pending (or was denied), with a link to Devices.
Item {
    id: hint
    property bool denied: false

    function t(key) { return LanguageManager.language, LanguageManager.L(key) }

    objectName: "crossDeviceApprovalHint"
    implicitHeight: row.implicitHeight + 24
    Layout.fillWidth: true

    VovevCard { anchors.fill: parent }
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        SymbolIcon {
            name: hint.denied ? "xmark.shield" : "lock.shield"
            size: 12
            color: VovevTheme.textMuted
        }
        Text {
            Layout.fillWidth: true
            text: hint.denied ? hint.t("macos.cross_device_approval.hint_denied") : hint.t("macos.cross_device_approval.hint_pending")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Layout.preferredHeight: implicitHeight
            font: FontScale.caption
            color: VovevTheme.textMuted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item { Layout.minimumWidth: 8 }
        GlassLinkButton {
            objectName: "cross-device-approval-open-devices"
            text: hint.t("macos.cross_device_approval.approve_button")
            onClicked: MainWindowRouter.present("devices")
        }
    }
}
