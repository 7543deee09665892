import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit

// The result of the last clean-up, kept until dismissed.
Rectangle {
    id: banner
    property string message
    property bool isError: false
    signal dismissed()

    readonly property color tone: isError ? VovevTheme.statusErr : VovevTheme.statusOk

    objectName: "storage-result-banner"
    Layout.fillWidth: true
    implicitHeight: content.implicitHeight + 20
    radius: 0
    color: VovevColor.opacity(tone, 0.12)
    border.width: 1
    border.color: VovevColor.opacity(tone, 0.3)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message
    Accessible.description: AccessibleIdentifiers.describe(objectName)

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8
        SymbolIcon {
            name: banner.isError ? "exclamationmark.triangle.fill" : "checkmark.circle.fill"
            size: 13
            color: banner.tone
        }
        Text {
            Layout.fillWidth: true
            text: banner.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: FontScale.caption
            color: VovevTheme.textPrimary
            Accessible.ignored: true
        }
        GlassButton {
            objectName: "storage-result-dismiss"
            kind: GlassButtonStyle.Quiet
            iconName: "xmark"
            Accessible.name: (LanguageManager.language, LanguageManager.L("storage.result.dismiss"))
            Accessible.description: AccessibleIdentifiers.describe(objectName)
            onClicked: banner.dismissed()
        }
    }
}
