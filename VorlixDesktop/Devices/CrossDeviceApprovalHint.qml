import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell

// The line a page shows above its content while the relay holds back the
// account's other computers because this device's own approval is pending
// (or was denied); its button opens the Devices page. The page decides when
// it shows and which look it takes.
Item {
    id: hint
    property bool denied: false


    objectName: "crossDeviceApprovalHint"
    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 24

    VovevCard { anchors.fill: parent }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: VovevTheme.hairline
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        SymbolIcon {
            objectName: "hintSymbol"
            name: hint.denied ? "xmark.shield" : "lock.shield"
            color: VovevTheme.textMuted
        }
        Text {
            objectName: "hintText"
            Layout.fillWidth: true
            text: hint.denied ? qsTr("macos.cross_device_approval.hint_denied")
                              : qsTr("macos.cross_device_approval.hint_pending")
            textFormat: Text.PlainText
            Accessible.name: text
            wrapMode: Text.Wrap
            font: FontScale.caption
            color: VovevTheme.textMuted
        }
        GlassLinkButton {
            objectName: "cross-device-approval-open-devices"
            Accessible.description: AccessibleIdentifiers.describe(objectName)
            Layout.leftMargin: 8
            text: qsTr("macos.cross_device_approval.approve_button")
            onClicked: MainWindowRouter.show(Surface.Devices)
        }
    }
}
