import QtQuick
import Vorlix.UiKit
import Vorlix.Account

// A compact control showing the caller's label; a click opens the menu of
// This Mac, the account's other Macs and Refresh, and choosing a Mac makes it
// the machine the interface acts on. The Macs list loads each time the control
// is shown.
AnchoredMachinePickerMenu {
    id: switcher
    objectName: "machineSwitcherMenu"

    readonly property MachineSwitcherModel model: AccountPages.createMachineSwitcher(switcher)

    items: model.items
    hasSelection: model.hasSelection
    selectedId: model.selectedId
    refreshTitle: model.refreshTitle
    load: model.loadState
    VovevTheme.foreground: VovevTheme.controlChipText

    onItemSelected: item => model.choose(item.id)
    onRefreshRequested: model.refresh()
    Component.onCompleted: model.refresh()
}
