import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.UiKit
import Vorlix.Maintenance

// The storage tab as a page of the main window, in the page frame's reading
// column: what the Settings surface shows while the storage tab is the only
// one of its tabs that is built.
GlassWindowRoot {
    id: page
    objectName: "storageSettingsPage"
    surface: "glass-window-root"

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true
        PageReadingColumn {
            width: scroller.availableWidth
            alignment: Qt.AlignTop | Qt.AlignLeft
            Item {
                implicitHeight: tab.implicitHeight + 40
                StorageSettingsView {
                    id: tab
                    x: 20
                    y: 20
                    width: parent.width - 40
                    manager: StorageManager
                }
            }
        }
    }
}
