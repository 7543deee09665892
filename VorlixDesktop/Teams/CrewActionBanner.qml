import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit

// The outcome of the last command, until the user dismisses it or the next
// one replaces it.
Item {
    id: banner
    property string message
    signal dismissed()

    function t(key) { return LanguageManager.language, LanguageManager.L(key) }

    objectName: "crewActionBanner"
    implicitHeight: row.implicitHeight + 20

    Rectangle {
        anchors.fill: parent
        color: VovevColor.opacity(VovevTheme.accent, 0.12)
        border.width: 1
        border.color: VovevColor.opacity(VovevTheme.accent, 0.3)
    }
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8
        SymbolIcon {
            name: "info.circle.fill"
            size: 12
            color: VovevTheme.accent
        }
        Text {
            objectName: "crewActionMessage"
            Layout.fillWidth: true
            text: banner.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Layout.preferredHeight: implicitHeight
            maximumLineCount: 2
            elide: Text.ElideRight
            font: FontScale.caption
            color: VovevTheme.textPrimary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        GlassButton {
            objectName: "crewActionBannerDismiss"
            kind: GlassButtonStyle.Quiet
            compact: true
            iconName: "xmark"
            text: ""
            Accessible.name: banner.t("crew.dismiss")
            onClicked: banner.dismissed()
        }
    }
}
