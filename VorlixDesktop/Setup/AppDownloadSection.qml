import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Setup

// For a user without the phone app: the quick-start page of the product's
// site as a QR code (a link when no code can be made) and a button that opens
// it in the browser.
ColumnLayout {
    id: section
    required property url websiteURL
    signal openRequested()
    spacing: 14

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: 150
        implicitHeight: 150
        color: "white"
        visible: siteCode.available
        QRCodeItem {
            id: siteCode
            objectName: "appDownloadCode"
            anchors.fill: parent
            payload: section.websiteURL.toString()
            Accessible.role: Accessible.Graphic
            Accessible.name: section.websiteURL.toString()
        }
    }
    GlassLinkButton {
        Layout.alignment: Qt.AlignHCenter
        visible: !siteCode.available
        text: qsTr("ios.discovery.open_store")
        onClicked: section.openRequested()
    }
    GlassButton {
        objectName: "appDownloadOpen"
        Layout.fillWidth: true
        kind: GlassButtonStyle.Prominent
        iconName: "safari"
        text: qsTr("ios.discovery.open_store")
        onClicked: section.openRequested()
    }
}
