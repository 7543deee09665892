import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit

// The frame the sidebar's empty and connecting states share: an icon box,
// a title and a message, optionally a button, centred 24 points below the
// top of the sidebar.
Item {
    id: frame
    property string title
    property string message
    default property alias icon: iconBox.data
    property alias extra: extraArea.data

    readonly property bool hasWallpaper: WallpaperEnvironment.active

    ColumnLayout {
        anchors.top: parent.top
        anchors.topMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 16, 240)
        spacing: 10

        Rectangle {
            id: iconBox
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 48
            implicitHeight: 48
            color: VovevTheme.chipFill
            border.width: 1
            border.color: VovevTheme.hairline
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 4
            Text {
                objectName: "sidebarStateTitle"
                Layout.alignment: Qt.AlignHCenter
                text: frame.title
                textFormat: Text.PlainText
                Accessible.name: text
                font: FontScale.body
                color: frame.hasWallpaper ? VovevTheme.sidebarChromeTextOnWallpaper : VovevTheme.textPrimary
            }
            Text {
                objectName: "sidebarStateMessage"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 200
                Layout.preferredWidth: Math.min(implicitWidth, 200)
                text: frame.message
                textFormat: Text.PlainText
                Accessible.name: text
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font: FontScale.footnote
                color: frame.hasWallpaper ? VovevTheme.sidebarChromeMutedTextOnWallpaper : VovevTheme.textMuted
            }
        }
        Item {
            id: extraArea
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 2
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
            visible: children.length > 0
        }
    }
}
