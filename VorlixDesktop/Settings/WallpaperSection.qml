import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Settings

// The wallpaper section: the gallery (three pictures and None), the user's
// own photo, and the blur and transparency sliders. What it shows is the
// wallpaper model's; every tile and button calls one of its operations.
ColumnLayout {
    id: section
    objectName: "wallpaperSection"
    spacing: 10

    readonly property bool hasImage: MacTerminalWallpaperSettings.hasImage

    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        implicitHeight: 1
        color: VovevTheme.hairline
    }

    RowLayout {
        objectName: "wallpaperGallery"
        spacing: 10
        Repeater {
            model: MacTerminalWallpaperSettings.gallery
            GalleryThumbnail {
                required property var model
                objectName: "wallpaperGalleryOption-" + model.optionId
                Accessible.description: AccessibleIdentifiers.describe(objectName)
                image: model.thumbnail
                label: qsTr(model.displayName)
                isSelected: MacTerminalWallpaperSettings.selectedGalleryId === model.optionId
                onClicked: MacTerminalWallpaperSettings.selectGalleryOption(model.optionId)
            }
        }
        GalleryThumbnail {
            objectName: "wallpaperGalleryOption-none"
            Accessible.description: AccessibleIdentifiers.describe(objectName)
            label: qsTr("None")
            systemImage: "circle.slash"
            isSelected: !section.hasImage
            onClicked: MacTerminalWallpaperSettings.clearWallpaper()
        }
    }
    Divider {}
    Item {
        objectName: "wallpaperPhotoRow"
        Layout.fillWidth: true
        implicitHeight: Math.max(preview.height, photoText.implicitHeight, photoButtons.implicitHeight)

        Rectangle {
            id: preview
            objectName: "wallpaperPreview"
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 32
            radius: 6
            color: VovevTheme.panelLight
            clip: true
            Image {
                anchors.fill: parent
                visible: section.hasImage
                source: MacTerminalWallpaperSettings.image
                sourceSize: Qt.size(96, 64)
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
            SymbolIcon {
                anchors.centerIn: parent
                visible: !section.hasImage
                name: "photo"
                size: 14
                color: VovevTheme.textMuted
            }
        }
        Column {
            id: photoText
            anchors.left: preview.right
            anchors.leftMargin: 12
            anchors.right: photoButtons.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Text {
                objectName: "wallpaperPhotoTitle"
                text: section.hasImage ? qsTr("Custom photo") : qsTr("Glass (default)")
                textFormat: Text.PlainText
                Accessible.name: text
                font: FontScale.paragraph
                color: VovevTheme.textPrimary
            }
            Text {
                width: parent.width
                text: qsTr("Show a photo behind the Live Terminal instead of the translucent glass backing.")
                textFormat: Text.PlainText
                Accessible.name: text
                wrapMode: Text.Wrap
                font: FontScale.footnote
                color: VovevTheme.textMuted
            }
        }
        Row {
            id: photoButtons
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            GlassButton {
                objectName: "terminalWallpaperPickerButton"
                Accessible.description: AccessibleIdentifiers.describe(objectName)
                kind: GlassButtonStyle.Quiet
                compact: true
                text: section.hasImage ? qsTr("Replace…") : qsTr("Choose…")
                onClicked: picker.open()
            }
            GlassButton {
                objectName: "terminalWallpaperRemoveButton"
                Accessible.description: AccessibleIdentifiers.describe(objectName)
                visible: section.hasImage
                kind: GlassButtonStyle.Quiet
                compact: true
                text: qsTr("Remove")
                onClicked: MacTerminalWallpaperSettings.clearWallpaper()
            }
        }
    }
    Divider {}
    ColumnLayout {
        objectName: "wallpaperSliders"
        Layout.fillWidth: true
        spacing: 10
        opacity: section.hasImage ? 1.0 : 0.5
        enabled: section.hasImage

        WallpaperSlider {
            Layout.fillWidth: true
            identifier: "wallpaperBlurSlider"
            label: qsTr("Blur")
            valueText: LanguageManager.fill(qsTr("macos.appearance.points"),
                [AppearanceSettings.blurPoints(AppearanceSettings.wallpaperBlurRadius)])
            value: AppearanceSettings.wallpaperBlurRadius
            from: 0
            to: 40
            stepSize: 1
            onMoved: (value) => AppearanceSettings.wallpaperBlurRadius = value
        }
        WallpaperSlider {
            Layout.fillWidth: true
            identifier: "terminalTransparencySlider"
            label: qsTr("Terminal transparency")
            valueText: AppearanceSettings.percentText(AppearanceSettings.terminalTransparency)
            value: AppearanceSettings.terminalTransparency
            from: 0.2
            to: 1.08
            stepSize: 0.05
            onMoved: (value) => AppearanceSettings.terminalTransparency = value
        }
        WallpaperSlider {
            Layout.fillWidth: true
            identifier: "wallpaperTransparencySlider"
            label: qsTr("App transparency")
            valueText: AppearanceSettings.percentText(AppearanceSettings.wallpaperTransparency)
            value: AppearanceSettings.wallpaperTransparency
            from: 0.2
            to: 1.08
            stepSize: 0.05
            onMoved: (value) => AppearanceSettings.wallpaperTransparency = value
        }
        Text {
            Layout.fillWidth: true
            text: qsTr("Frosts the photo behind the app so text stays readable. Higher blur = softer photo; higher transparency = more of the photo shows through. Terminal transparency affects only the terminal area; App transparency affects the sidebar, toolbars and every other surface.")
            textFormat: Text.PlainText
            Accessible.name: text
            wrapMode: Text.Wrap
            font: FontScale.footnote
            color: VovevTheme.textMuted
        }
    }

    FileDialog {
        id: picker
        objectName: "wallpaperPicker"
        title: qsTr("macos.appearance.choose_photo")
        fileMode: FileDialog.OpenFile
        nameFilters: [LanguageManager.fill(qsTr("settings.wallpaper.images_filter"), ["*.jpg *.jpeg *.png *.webp *.gif *.bmp *.tif *.tiff *.heic"])]
        onAccepted: MacTerminalWallpaperSettings.setWallpaperFromFile(selectedFile)
    }
}
