import QtQuick
import QtQuick.Controls.Basic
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
                implicitHeight: section.implicitHeight + 48
                UninstallSection {
                    id: section
                    x: 24
                    y: 24
                    width: Math.max(0, parent.width - 48)
                    manager: UninstallManager
                }
            }
        }
    }
}
