import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Settings

// The appearance page: the light or dark look, the accent theme, the
// terminal wallpaper and the terminal behaviour options. Every choice goes
// straight to its owner (the theme manager, the stored settings, the
// wallpaper model); there is no apply step.
ColumnLayout {
    id: page
    objectName: "appearanceSettingsView"
    spacing: 18


    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        SymbolIcon {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
            name: "paintpalette"
            size: 20
            color: VovevTheme.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                objectName: "appearanceTitle"
                text: qsTr("Appearance")
                textFormat: Text.PlainText
                Accessible.role: Accessible.Heading
                Accessible.name: text
                font: FontScale.title
                color: VovevTheme.textPrimary
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("Choose the daylight / night look and the accent theme.")
                textFormat: Text.PlainText
                Accessible.name: text
                wrapMode: Text.Wrap
                font: FontScale.paragraph
                color: VovevTheme.textMuted
            }
        }
    }

    AppearanceCard {
        objectName: "themeModeCard"
        Layout.fillWidth: true
        title: qsTr("Theme mode")
        SegmentedPicker {
            objectName: "themeModePicker"
            Accessible.name: qsTr("Theme mode")
            model: ListModel {
                ListElement { mode: "system"; symbol: "circle.lefthalf.filled"; labelKey: "System" }
                ListElement { mode: "light"; symbol: "sun.max"; labelKey: "Light" }
                ListElement { mode: "dark"; symbol: "moon.stars"; labelKey: "Dark" }
            }
            currentValue: ThemeManager.preference
            labelFor: (row) => qsTr(row.labelKey)
            symbolFor: (row) => row.symbol
            valueFor: (row) => row.mode
            onPicked: (value) => ThemeManager.preference = value
        }
    }

    AppearanceCard {
        objectName: "colorThemeCard"
        Layout.fillWidth: true
        title: qsTr("Color theme")
        RowLayout {
            spacing: 14
            Repeater {
                model: ThemeSwatchModel {}
                ThemeSwatch {
                    required property var model
                    objectName: "themeSwatch-" + model.themeId
                    accent: model.accent
                    label: qsTr(model.label)
                    isSelected: ThemeManager.colorTheme === model.themeId
                    onClicked: ThemeManager.colorTheme = model.themeId
                }
            }
        }
    }

    AppearanceCard {
        objectName: "wallpaperCard"
        Layout.fillWidth: true
        title: qsTr("Terminal Wallpaper")
        WallpaperSection { Layout.fillWidth: true }
    }

    AppearanceCard {
        objectName: "experimentsCard"
        Layout.fillWidth: true
        title: qsTr("Experiments")
        TerminalOptionsSection { Layout.fillWidth: true }
    }
}
