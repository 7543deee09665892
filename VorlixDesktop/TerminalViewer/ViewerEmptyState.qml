import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.UiKit

// The whole terminal area when a viewer state has no terminal to show: a
// symbol tile (or a spinner), a title, a message and at most one action, on
// glass. The texts come looked up; the button shows only with both a title
// and an action.
Item {
    id: state

    property string systemImage
    property string title
    property string message
    property string actionTitle
    property var action: undefined
    property bool showsProgress: false

    readonly property bool hasAction: actionTitle !== "" && typeof action === "function"

    VovevGlass {
        anchors.fill: parent
        tint: VovevTheme.base
        tintOpacity: 0.6
        cornerRadius: 0
        forceDarkForWallpaper: SharedWallpaper.active
    }

    ColumnLayout {
        id: stack
        anchors.centerIn: parent
        width: Math.max(0, Math.min(implicitWidth, state.width - 80))
        spacing: 16

        ProgressSpinner {
            objectName: "emptyStateSpinner"
            Layout.alignment: Qt.AlignHCenter
            visible: state.showsProgress
            running: visible
            implicitWidth: 40
            implicitHeight: 40
            color: VovevTheme.accent
        }
        ViewerSymbolTile {
            objectName: "emptyStateTile"
            Layout.alignment: Qt.AlignHCenter
            visible: !state.showsProgress
            name: state.systemImage
            glyphSize: 26
            side: 64
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 320
            spacing: 6
            Text {
                objectName: "emptyStateTitle"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 320
                text: state.title
                textFormat: Text.PlainText
                Accessible.name: text
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font: FontScale.title
                color: VovevTheme.textPrimary
            }
            Text {
                objectName: "emptyStateMessage"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 320
                Layout.preferredWidth: Math.min(implicitWidth, 320)
                text: state.message
                textFormat: Text.PlainText
                Accessible.name: text
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font: FontScale.bodyRegular
                color: VovevTheme.textMuted
            }
        }
        GlassButton {
            objectName: "emptyStateAction"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            visible: state.hasAction
            kind: GlassButtonStyle.Prominent
            text: state.actionTitle
            onClicked: if (state.hasAction) state.action()
        }
    }
}
