import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Vorlix.UiKit
import Vorlix.Foundation
import Vorlix.Panes
import Vorlix.TerminalViewer

// The paper-clip (files and folders) or photo (images) button of a pane: it
// opens the picker and shows the current transfer's progress as a ring. The
// paper clip offers files or a folder from a menu of two entries.
AbstractButton {
    id: button

    required property TerminalViewerModel viewerModel
    required property ImageAttachmentController imageController
    property bool imagesOnly: false
    property color foreground: VovevTheme.textPrimary
    property color disabledForeground: VovevTheme.textMuted

    readonly property bool hasPane: viewerModel.selectedPaneId !== ""
    readonly property string tip: qsTr(imagesOnly ? "macos.terminal_drop.attach_image" : "macos.terminal_drop.attach_file")

    objectName: imagesOnly ? "paneAttachImageButton" : "paneAttachFileButton"
    implicitWidth: 24
    implicitHeight: 24
    enabled: hasPane
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()
    Accessible.name: tip
    ToolTip.visible: hovered
    ToolTip.text: tip
    ToolTip.delay: 500

    background: FocusRing { shown: button.visualFocus }
    contentItem: Item {
        SymbolIcon {
            objectName: "paneAttachmentSymbol"
            anchors.centerIn: parent
            name: button.imagesOnly ? "photo" : "paperclip"
            size: 12
            font.weight: Font.DemiBold
            color: button.hasPane ? button.foreground : VovevColor.opacity(button.disabledForeground, 0.5)
        }
        // The transfer's progress, at the symbol's top-trailing side.
        Shape {
            objectName: "paneAttachmentProgress"
            visible: button.viewerModel.attachments.hasLocalUploadProgress
            width: 10
            height: 10
            x: parent.width / 2 + 9 - width / 2
            y: parent.height / 2 - 9 - height / 2
            antialiasing: true
            ShapePath {
                strokeColor: VovevColor.opacity(VovevTheme.accent, 0.25)
                strokeWidth: 2
                fillColor: "transparent"
                PathAngleArc { centerX: 5; centerY: 5; radiusX: 4; radiusY: 4; startAngle: 0; sweepAngle: 360 }
            }
            ShapePath {
                strokeColor: VovevTheme.accent
                strokeWidth: 2
                fillColor: "transparent"
                capStyle: ShapePath.FlatCap
                PathAngleArc {
                    centerX: 5; centerY: 5; radiusX: 4; radiusY: 4; startAngle: -90
                    sweepAngle: 360 * Math.max(0, Math.min(1, button.viewerModel.attachments.localUploadProgress || 0))
                }
            }
        }
    }

    onClicked: imagesOnly ? picker.presentImages() : menu.popup(0, height)

    VorlixMenu {
        id: menu
        MenuItem {
            objectName: "pickFilesEntry"
            text: qsTr("macos.terminal_drop.pick_files")
            onTriggered: picker.presentFiles()
        }
        MenuItem {
            objectName: "pickFolderEntry"
            text: qsTr("macos.terminal_drop.pick_folders")
            onTriggered: picker.presentFolder()
        }
    }

    PaneAttachmentPicker {
        id: picker
        viewerModel: button.viewerModel
        imageController: button.imageController
    }
}
