import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.TerminalViewer
import Vorlix.TaskBoard

// Sends a finished task back to its worker: an optional note and up to four
// screenshots, attached with the paper clip, pasted (Ctrl+V: files, pictures,
// or text added at the end of the note) or dropped here. The screenshots are
// scaled and compressed before they leave; while that runs the send button
// waits. Cancel clears everything.
Item {
    id: view
    objectName: "reopenComposer"

    required property MacTaskBoardStore store
    required property string taskId
    signal cancelled()

    readonly property alias composer: composer
    readonly property bool wallpaperActive: WallpaperEnvironment.active
    readonly property var wallpaperLuminance: WallpaperEnvironment.luminance
    readonly property real removeScrim: {
        const luminance = wallpaperLuminance
        if (luminance === undefined || luminance === null)
            return 0.65
        const floor = Math.min(1, Math.max(0, WallpaperSurfaceTokens.islandScrimCrossover(luminance)
            + 0.65 - WallpaperSurfaceTokens.islandScrimCrossover(1.0)))
        return WallpaperSurfaceTokens.scaledTint(0.65, floor, WallpaperPreferences.transparency)
    }


    implicitHeight: column.implicitHeight
    implicitWidth: column.implicitWidth

    SendBackComposer {
        id: composer
        store: view.store
        taskId: view.taskId
        onNoteFocusRequested: noteField.forceActiveFocus()
    }

    // Ctrl+V anywhere in the composer goes through its own paste.
    Shortcut {
        sequences: [StandardKey.Paste]
        enabled: !composer.preparing
        onActivated: composer.paste()
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 8

        Text {
            Layout.fillWidth: true
            text: qsTr("macos.mac_board_sheets.reopen_what_s_wrong_optional_sent_to_the")
            textFormat: Text.PlainText
            Accessible.name: text
            wrapMode: Text.Wrap
            font: FontScale.caption
            color: VovevTheme.statusWarn
        }

        TextField {
            id: noteField
            objectName: "reopenNote"
            Layout.fillWidth: true
            text: composer.note
            onTextEdited: composer.note = text
            placeholderText: qsTr("macos.mac_board_sheets.e_g_step_3_still_shows_the_old")
            Accessible.name: qsTr("taskboard.composer.note")
            font: FontScale.body
            color: VovevTheme.textPrimary
            placeholderTextColor: VovevTheme.textMuted
            leftPadding: 10
            rightPadding: 10
            topPadding: 7
            bottomPadding: 7
            selectByMouse: true
            background: VovevCard {}
            Keys.onPressed: event => {
                if (event.matches(StandardKey.Paste)) {
                    event.accepted = true
                    if (!composer.preparing)
                        composer.paste()
                }
            }
        }

        Flickable {
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            contentWidth: strip.implicitWidth
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            RowLayout {
                id: strip
                objectName: "reopenAttachments"
                height: parent.height
                spacing: 8
                Text {
                    objectName: "reopenCounter"
                    text: LanguageManager.fill(qsTr("taskboard.composer.counter"), [composer.imageCount, composer.imageLimit])
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.micro
                    color: composer.imageCount > 3 ? VovevTheme.reconnecting : VovevTheme.textMuted
                }
                Repeater {
                    model: composer.imageCount
                    delegate: Item {
                        required property int index
                        objectName: "reopenThumbnail-" + index
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                        ComposerImageThumbnail {
                            objectName: "reopenThumbnailImage"
                            anchors.fill: parent
                            composer: view.composer
                            index: parent.index
                        }
                        Rectangle {
                            anchors.fill: parent
                            color: "transparent"
                            border.width: 1
                            border.color: VovevTheme.hairline
                        }
                        AbstractButton {
                            objectName: "reopenRemoveImage"
                            x: parent.width - width / 2 - 4
                            y: -6 + 4
                            width: 20
                            height: 20
                            Accessible.role: Accessible.Button
                            Accessible.name: qsTr("macos.mac_board_sheets.remove_image")
                            Accessible.onPressAction: clicked()
                            background: Rectangle { radius: 10; color: Qt.rgba(0, 0, 0, view.removeScrim) }
                            contentItem: SymbolIcon { name: "xmark.circle.fill"; size: 14; color: "white" }
                            onClicked: composer.removeImage(parent.index)
                        }
                    }
                }
                AbstractButton {
                    objectName: "reopenAttach"
                    visible: composer.imageCount <= 3
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("macos.mac_board_sheets.attach_screenshot")
                    Accessible.onPressAction: clicked()
                    background: Rectangle { color: VovevTheme.panel }
                    contentItem: SymbolIcon { name: "paperclip"; size: 14; color: VovevTheme.textPrimary }
                    onClicked: imageDialog.open()
                }
            }
        }

        Text {
            objectName: "reopenError"
            visible: composer.attachError !== ""
            Layout.fillWidth: true
            text: composer.attachError
            textFormat: Text.PlainText
            Accessible.name: text
            wrapMode: Text.Wrap
            font: FontScale.micro
            color: VovevTheme.reconnecting
        }

        RowLayout {
            spacing: 8
            GlassButton {
                objectName: "reopenSend"
                kind: GlassButtonStyle.Prominent
                enabled: !composer.preparing
                text: composer.preparing ? qsTr("Sending…") : qsTr("Send back → In Progress")
                onClicked: composer.send()
            }
            GlassButton {
                objectName: "reopenCancel"
                kind: GlassButtonStyle.Quiet
                text: qsTr("macos.crew_control_view.cancel")
                onClicked: {
                    composer.cancel()
                    view.cancelled()
                }
            }
        }
    }

    DropArea {
        objectName: "reopenDropArea"
        anchors.fill: parent
        onDropped: drop => {
            drop.accepted = composer.addDrop(drop)
        }
    }

    FileDialog {
        id: imageDialog
        objectName: "reopenImageDialog"
        fileMode: FileDialog.OpenFiles
        nameFilters: AttachmentTexts.imageNameFilters()
        onAccepted: composer.addImageFiles(selectedFiles)
    }
}
