import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Maintenance

// The settings surface's maintenance content: the uninstall card over the
// app-wide uninstall manager, so a flow under way is where it stood when the
// page is opened again.
GlassWindowRoot {
    id: page
    objectName: "maintenanceSettingsPage"
    surface: "glass-window-root"

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: reading.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        PageReadingColumn {
            id: reading
            width: scroller.width
            alignment: Qt.AlignTop | Qt.AlignLeft

            Item {
                implicitHeight: column.implicitHeight + 48
                ColumnLayout {
                    id: column
                    x: 24
                    y: 24
                    width: Math.max(0, parent.width - 48)
                    spacing: 20
                    Text {
                        text: (LanguageManager.language, LanguageManager.L("macos.settings_view.settings"))
                        objectName: "settingsTitle"
                        textFormat: Text.PlainText
                        Accessible.name: text
                        font: FontScale.title
                        color: VovevTheme.textPrimary
                    }
                    UninstallSection {
                        Layout.fillWidth: true
                        manager: UninstallManager
                    }
                }
            }
        }
    }
}
