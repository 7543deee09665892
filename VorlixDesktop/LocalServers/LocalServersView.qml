import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Account
import Vorlix.Shell
import Vorlix.LocalServers

// The Local Servers surface: the header with its refresh button, the picker
// of the account's computers (bound to the app's active machine), the add bar
// of this computer's allowlist with the last action's failure under it, and
// the chosen computer's ports. Every appearance starts a refresh.
GlassWindowRoot {
    id: view
    objectName: "local-servers-surface"
    surface: "glass-window-root"
    Accessible.role: Accessible.Pane
    Accessible.description: AccessibleIdentifiers.describe(objectName)

    readonly property LocalServersPage page: LocalServersPages.createPage(view)
    readonly property LocalServersStore store: page.store


    Component.onCompleted: page.appear()

    PageReadingColumn {
        id: readingColumn
        anchors.fill: parent
        alignment: Qt.AlignTop | Qt.AlignLeft

        Item {
            height: readingColumn.height

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 20
                spacing: 0

                // ---- header --------------------------------------------------------
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    SymbolIcon {
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 2
                        name: "server.rack"
                        size: 24
                        color: VovevTheme.accent
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        spacing: 4
                        Text {
                            objectName: "local-servers-title"
                            text: qsTr("macos.local_servers.title")
                            textFormat: Text.PlainText
                            font: FontScale.title
                            color: VovevTheme.textPrimary
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("macos.my_macs_view.choose_which_computer_to_work_on_this_mac")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: FontScale.paragraph
                            color: VovevTheme.textMuted
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("macos.local_servers.subtitle")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: FontScale.footnote
                            color: VovevTheme.textMuted
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    Item { Layout.minimumWidth: 8 }
                    GlassButton {
                        id: refreshButton
                        objectName: "local-servers-refresh"
                        Layout.alignment: Qt.AlignTop
                        kind: GlassButtonStyle.Quiet
                        iconName: "arrow.clockwise"
                        Accessible.name: qsTr("macos.local_servers.refresh")
                        Accessible.description: AccessibleIdentifiers.describe(objectName)
                        onClicked: view.page.refresh()
                        PlainToolTip { visible: refreshButton.hovered; text: qsTr("macos.local_servers.refresh") }
                    }
                }

                GlassHairlineDivider { Layout.topMargin: 12; Layout.bottomMargin: 12 }

                // Many computers scroll in a list of their own and leave the page room for the
                // servers: on a short window the list gives way until a port row fits below.
                MachinePicker {
                    id: picker
                    Layout.fillWidth: true
                    maximumListHeight: Math.max(56, Math.min(view.height * 0.3, view.height - 420))
                    machines: view.page.pickerItems
                    sectionTitle: qsTr("macos.my_macs_view.my_macs")
                    isLoading: view.page.pickerLoading
                    loadingLabel: qsTr("macos.my_macs_view.loading_your_macs")
                    accessibilityPrefix: "local-servers"
                    onPicked: id => view.page.pick(id)
                    Binding on hasSelection { value: view.page.pickerHasSelection }
                    Binding on selectedId { value: view.page.pickerSelectedId }
                }

                GlassHairlineDivider { Layout.topMargin: 12; Layout.bottomMargin: 12 }

                LocalServersAddBar {
                    Layout.fillWidth: true
                    page: view.page
                }
                Text {
                    objectName: "local-servers-mutation-error"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    visible: !view.store.actionOutcome.isNone
                    text: view.store.actionOutcome.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: FontScale.footnote
                    color: VovevTheme.statusErr
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                }
                Text {
                    objectName: "local-servers-allowlist-warning"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    visible: view.store.allowlistWarning !== ""
                    text: view.store.allowlistWarning
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: FontScale.footnote
                    color: VovevTheme.statusWarn
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                }

                GlassHairlineDivider { Layout.topMargin: 12; Layout.bottomMargin: 12 }

                // ---- content -----------------------------------------------------------
                // The chosen computer's ports: the shared load rows (loading,
                // empty, or its failure with a retry), or its shared (pinned)
                // ports and then the ones its daemon discovered. Only the rows
                // in sight are made, however many ports the computer has.
                FocusScrollFollower { flickable: portList }
                ListView {
                    id: portList
                    objectName: "local-servers-selected-" + view.page.selectedDaemonId
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: view.page.content === LocalServersPage.Selected
                    clip: true
                    spacing: 8
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    Accessible.role: Accessible.Grouping
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                    model: view.page.ports
                    header: LoadStateView {
                        width: portList.width
                        height: visible ? implicitHeight + 14 : 0
                        load: view.page.selectedState
                        loadingText: qsTr("macos.local_servers.loading")
                        emptyName: "local-servers-machine-empty"
                        emptyIcon: "server.rack"
                        emptyTitle: qsTr("macos.local_servers.empty_title")
                        failedName: "local-servers-machine-error-" + view.page.selectedDaemonId
                        failedTitle: qsTr("local_servers.machine_failed_title")
                        retry: () => view.page.refresh()
                    }
                    section.property: "sectionTitle"
                    section.delegate: Text {
                        required property string section
                        width: portList.width
                        topPadding: 6
                        bottomPadding: 2
                        text: section
                        textFormat: Text.PlainText
                        font.family: FontScale.micro.family
                        font.pixelSize: FontScale.micro.pixelSize
                        font.weight: Font.DemiBold
                        color: VovevTheme.textMuted
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    delegate: LocalServerPortRow {
                        width: portList.width
                        page: view.page
                    }
                }
                Text {
                    Layout.topMargin: 24
                    visible: view.page.content === LocalServersPage.SwitchMachine
                    text: qsTr("macos.local_servers.switch_machine")
                    textFormat: Text.PlainText
                    font: FontScale.footnote
                    color: VovevTheme.textMuted
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                RowLayout {
                    Layout.topMargin: 24
                    Layout.alignment: Qt.AlignHCenter
                    visible: view.page.content === LocalServersPage.Loading
                    spacing: 8
                    ProgressSpinner {
                        implicitWidth: 16
                        implicitHeight: 16
                        running: parent.visible
                    }
                    Text {
                        text: qsTr("macos.local_servers.loading")
                        textFormat: Text.PlainText
                        font: FontScale.caption
                        color: VovevTheme.textMuted
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                SurfaceEmptyState {
                    objectName: view.page.content === LocalServersPage.Empty ? "local-servers-empty"
                        : view.page.content === LocalServersPage.NeedsSignIn ? "local-servers-sign-in" : "local-servers-failed"
                    Layout.fillWidth: true
                    Layout.minimumHeight: 220
                    visible: view.page.content === LocalServersPage.Empty
                        || view.page.content === LocalServersPage.NeedsSignIn
                        || view.page.content === LocalServersPage.Failed
                    Accessible.role: Accessible.Grouping
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                    icon: view.page.content === LocalServersPage.Failed ? "exclamationmark.triangle" : "server.rack"
                    title: view.page.content === LocalServersPage.Failed ? qsTr("macos.local_servers.error_title")
                                                                         : qsTr("macos.local_servers.empty_title")
                    message: view.page.content === LocalServersPage.Failed ? view.store.loadState.text
                        : view.page.content === LocalServersPage.NeedsSignIn ? qsTr("local_servers.sign_in_body")
                        : qsTr("macos.local_servers.empty_body")
                    actionTitle: view.page.content === LocalServersPage.NeedsSignIn
                        ? qsTr("macos.local_servers.add_hint_action") : undefined
                    actionIcon: "person.crop.circle"
                    action: view.page.content === LocalServersPage.NeedsSignIn
                        ? function() { MainWindowRouter.show(Surface.SignIn) } : undefined
                    secondaryTitle: view.page.content === LocalServersPage.Failed ? qsTr("macos.local_servers.refresh") : undefined
                    secondaryAction: view.page.content === LocalServersPage.Failed ? function() { view.page.refresh() } : undefined
                }
                Item {
                    Layout.fillHeight: true
                    visible: view.page.content !== LocalServersPage.Selected
                }

                Text {
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    text: qsTr("macos.local_servers.footnote")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: FontScale.footnote
                    color: VovevTheme.textMuted
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
}
