import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit

// The app's menu: closed with Escape or a click outside, it gives the keyboard
// back to the control that opened it. Assistive technologies read it by its
// title.
Menu {
    id: menu
    readonly property PopupFocusReturn focusReturn: PopupFocusReturn { popup: menu }
    onTitleChanged: PopupAccessibility.name(menu, title)
    Component.onCompleted: PopupAccessibility.name(menu, title)
}
