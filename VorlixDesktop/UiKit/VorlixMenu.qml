import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit

// The app's menu: closed with Escape or a click outside, it gives the keyboard
// back to the control that opened it.
Menu {
    id: menu
    readonly property PopupFocusReturn focusReturn: PopupFocusReturn { popup: menu }
}
