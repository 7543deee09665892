import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit
import Vorlix.Account

// A label that opens the machine menu right under itself, kept inside the
// window: one entry per machine (the chosen one checked), then Refresh when a
// refresh title is given. Clicks anywhere on the label open the menu; the
// label's own controls never see them. Each click builds a fresh menu. It
// is in the Tab order, drawn with the kit's focus ring there; Return, Enter,
// Space or Down open the menu.
Item {
    id: host
    objectName: "anchoredMachinePickerMenu"
    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Space
                && event.key !== Qt.Key_Down)
            return
        event.accepted = true
        popUp()
    }

    // The machines, and which one is chosen (none unless hasSelection).
    property MachinePickerListModel items: null
    property bool hasSelection: false
    property double selectedId: 0
    // Shown after a separator when not empty; choosing it emits refreshRequested.
    property string refreshTitle: ""
    // The machines' load state, if known: a failure to list them shows first,
    // worded when the menu opens, with its remedy.
    property var load: undefined
    default property alias label: labelArea.data

    signal itemSelected(machinePickerItem item)
    signal refreshRequested()

    // The open menu, if any.
    property Menu openMenu: null

    implicitWidth: labelArea.childrenRect.width
    implicitHeight: labelArea.childrenRect.height

    Item {
        id: labelArea
        anchors.fill: parent
    }
    FocusRing { shown: host.activeFocus; z: 2 }
    MouseArea {
        objectName: "anchoredMenuClickArea"
        anchors.fill: parent
        z: 1
        cursorShape: Qt.PointingHandCursor
        onPressed: host.popUp()
    }

    function isSelected(item) {
        return hasSelection && selectedId === item.id
    }

    function popUp() {
        const content = host.Window.contentItem
        if (!content)
            return
        if (openMenu)
            openMenu.close()
        const menu = menuComponent.createObject(content)
        if (load && load.isFailed) {
            menu.addItem(failureComponent.createObject(menu.contentItem))
            menu.addItem(separatorComponent.createObject(menu.contentItem))
        }
        for (let i = 0; items && i < items.count; ++i) {
            const item = items.at(i)
            menu.addItem(entryComponent.createObject(menu.contentItem, { "item": item, "checked": isSelected(item) }))
        }
        if (refreshTitle !== "") {
            menu.addItem(separatorComponent.createObject(menu.contentItem))
            menu.addItem(refreshComponent.createObject(menu.contentItem, { "text": refreshTitle }))
        }
        const anchor = host.mapToItem(content, 0, 0, host.width, host.height)
        const rect = AnchoredMenuPlacer.place(anchor, Qt.rect(0, 0, content.width, content.height),
                                              Qt.size(menu.implicitWidth, menu.implicitHeight))
        if (rect.width < menu.implicitWidth)
            menu.width = rect.width
        if (rect.height < menu.implicitHeight)
            menu.height = rect.height
        openMenu = menu
        menu.popup(content, rect.x, rect.y)
    }

    Component {
        id: menuComponent
        VorlixMenu {
            objectName: "machineMenu"
            // Named as the control that opens it.
            title: host.Accessible.name
            onClosed: {
                if (host.openMenu === this)
                    host.openMenu = null
                destroy()
            }
        }
    }
    Component {
        id: entryComponent
        MenuItem {
            id: entry
            property machinePickerItem item
            objectName: "machineMenuEntry-" + item.id
            text: OutsideName.shown(item.menuLabel)
            checkable: true
            Accessible.name: OutsideName.shown(item.menuLabel)
            Accessible.onPressAction: clicked()
            // Machine names come from the relay: shown as plain text.
            contentItem: Text {
                leftPadding: entry.checkable && entry.indicator ? entry.indicator.width + entry.spacing : 0
                text: entry.text
                textFormat: Text.PlainText
                font: entry.font
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
                color: entry.down || entry.highlighted ? entry.palette.brightText : entry.palette.windowText
            }
            onTriggered: host.itemSelected(item)
        }
    }
    Component {
        id: failureComponent
        LoadStateView {
            objectName: "machineMenuLoadState"
            implicitWidth: 280
            load: host.load
            failedName: "machineMenuFailed"
            failedTitle: qsTr("machines.error.title")
            retry: function() { host.refreshRequested() }
        }
    }
    Component {
        id: separatorComponent
        MenuSeparator {}
    }
    Component {
        id: refreshComponent
        MenuItem {
            objectName: "machineMenuRefresh"
            Accessible.onPressAction: clicked()
            onTriggered: host.refreshRequested()
        }
    }
}
