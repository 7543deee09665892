import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell

// The back header of a pushed page (sign-in, phone pairing).
VovevHeaderBand {
    id: header
    objectName: "pushedSurfaceHeader"
    implicitHeight: row.implicitHeight + 16

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        GlassButton {
            objectName: "pushed-page-back"
            Accessible.description: AccessibleIdentifiers.describe(objectName)
            kind: GlassButtonStyle.Quiet
            iconName: "chevron.left"
            text: (LanguageManager.language, MainWindowRouter.backDestination, MainWindowRouter.originTitle())
            onClicked: MainWindowRouter.goBack()
        }
        Item { Layout.fillWidth: true }
    }
    Shortcut {
        sequence: "Ctrl+Shift+["
        enabled: header.visible
        onActivated: MainWindowRouter.goBack()
    }
}
