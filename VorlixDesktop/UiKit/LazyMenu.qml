import QtQuick
import Vorlix.UiKit

// A menu made when it first opens, for the rows of a long list: a menu made
// with its row costs every row, opened or not. `menu` is a Component of a
// VorlixMenu, placed as if it were declared where this is. Once made, the
// menu stays.
Loader {
    id: lazy

    property Component menu
    readonly property bool opened: item !== null && item.visible

    width: 0
    height: 0
    active: false
    sourceComponent: menu

    // The menu, made on first use and placed where this is declared.
    function made() {
        if (!active)
            active = true
        if (item && item.parent !== lazy.parent)
            item.parent = lazy.parent
        return item
    }

    // Menu.popup(): at the pointer, or where the arguments say.
    function popup(...args) {
        const menu = made()
        if (menu)
            menu.popup(...args)
    }

    // Popup.open(): where the menu's own x and y place it.
    function open() {
        const menu = made()
        if (menu)
            menu.open()
    }
}
