import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.LocalServers

// One port of the chosen computer: a status dot, the title over where it can
// be reached, and the actions that fit it (open, share with the phone,
// remove), or a spinner while one of them runs. A listening row opens on a tap;
// a port not listening says so in its second line and greys its dot and title,
// at full opacity, so its words and buttons read as well as any row's.
AbstractButton {
    id: row
    required property LocalServersPage page
    required property int section
    required property var port
    required property string title
    required property string scope
    required property bool listening
    required property bool busy
    required property bool showsOpen
    required property bool showsShare
    required property bool showsRemove

    readonly property string suffix: page.selectedDaemonId + "-" + port

    // A row that just slid under the pointer takes no press.
    HeldPlace { id: place; item: row }

    objectName: "local-servers-row-" + suffix
    hoverEnabled: listening
    enabled: true
    topPadding: 9
    bottomPadding: 9
    leftPadding: 11
    rightPadding: 11
    Accessible.role: listening ? Accessible.Button : Accessible.ListItem
    Accessible.name: title
    Accessible.description: AccessibleIdentifiers.describe(objectName, scope)
    Accessible.onPressAction: if (listening) page.openPort(section, port)
    onPressed: place.pressStarted()
    onClicked: if (listening && place.takePress()) page.openPort(section, port)

    background: Rectangle {
        radius: 0
        color: VovevColor.opacity(VovevTheme.hoverFill, row.listening ? (row.hovered ? 0.55 : 0.35) : 0.18)
        FocusRing { shown: row.visualFocus }
    }

    contentItem: RowLayout {
        spacing: 10
        Rectangle {
            implicitWidth: 7
            implicitHeight: 7
            radius: 3.5
            color: row.listening ? VovevTheme.running : VovevTheme.textMuted
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font: FontScale.body
                color: row.listening ? VovevTheme.textPrimary : VovevTheme.textMuted
                Accessible.ignored: true
            }
            Text {
                objectName: "local-servers-scope-" + row.suffix
                Layout.fillWidth: true
                text: row.scope
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: FontScale.footnote
                color: VovevTheme.textMuted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        ProgressSpinner {
            visible: row.busy
            running: row.busy
            implicitWidth: 14
            implicitHeight: 14
        }
        GlassButton {
            id: openButton
            objectName: "local-servers-open-" + row.suffix
            visible: !row.busy && row.showsOpen
            kind: GlassButtonStyle.Quiet
            iconName: "safari"
            Accessible.name: qsTr("macos.local_servers.open")
            Accessible.description: AccessibleIdentifiers.describe(objectName)
            onPressed: place.pressStarted()
            onClicked: if (place.takePress()) row.page.openPort(row.section, row.port)
            LazyToolTip { shown: openButton.hovered; text: qsTr("macos.local_servers.open") }
        }
        GlassButton {
            objectName: "local-servers-pin-" + row.suffix
            visible: !row.busy && row.showsShare
            kind: GlassButtonStyle.Prominent
            text: qsTr("macos.local_servers.share_with_phone")
            Accessible.description: AccessibleIdentifiers.describe(objectName)
            onPressed: place.pressStarted()
            onClicked: if (place.takePress()) row.page.sharePort(row.section, row.port)
        }
        GlassButton {
            objectName: "local-servers-remove-" + row.suffix
            visible: !row.busy && row.showsRemove
            kind: GlassButtonStyle.Quiet
            text: qsTr("macos.local_servers.remove")
            Accessible.description: AccessibleIdentifiers.describe(objectName)
            onPressed: place.pressStarted()
            onClicked: if (place.takePress()) row.page.removePort(row.section, row.port)
        }
    }
}
