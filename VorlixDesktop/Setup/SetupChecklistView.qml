import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Setup

// The desktop setup checklist (surface "setup-status"): sign-in, this
// computer's authorisation and connection, and the terminal tools, one row
// each with its action, and a footer; the optional daemon permissions and the
// tmux server the daemon mirrors below them. The ready count counts the rows
// shown here; the footer says nothing final while a row is still checked.
SetupPageScaffold {
    id: page
    objectName: "setupChecklistView"
    title: qsTr("macos.setup_checklist_view.get_this_mac_ready")
    maxWidth: 640
    alignment: Qt.AlignCenter

    readonly property SetupChecklistStore store: SetupChecklistStore


    Component.onCompleted: store.appeared()
    Component.onDestruction: store.disappeared()

    ColumnLayout {
        width: parent.width
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "setupChecklistTitle"
                    Layout.fillWidth: true
                    text: qsTr("macos.setup_checklist_view.get_this_mac_ready")
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    font: FontScale.title
                    color: VovevTheme.textPrimary
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("macos.setup_checklist_view.sign_in_first_then_finish_each_required_permission")
                    textFormat: Text.PlainText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    font: FontScale.bodyRegular
                    color: VovevTheme.textMuted
                }
            }
            Text {
                objectName: "setupChecklistProgress"
                Layout.alignment: Qt.AlignTop
                text: (LanguageManager.language, page.store.progressText)
                textFormat: Text.PlainText
                Accessible.name: text
                font: FontScale.caption
                color: VovevTheme.textMuted
            }
        }

        GlassHairlineDivider {
            Layout.fillWidth: true
            Layout.topMargin: 16
            Layout.bottomMargin: 16
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: page.store.rows
                delegate: VovevCard {
                    id: checklistRow
                    required property string rowId
                    required property string title
                    required property string detail
                    required property string state
                    required property string symbol
                    required property int tone
                    required property string actionTitle
                    objectName: "checklistRow-" + rowId
                    Layout.fillWidth: true
                    implicitHeight: rowLayout.implicitHeight + 24
                    Accessible.role: Accessible.Grouping
                    Accessible.name: title
                    Accessible.description: AccessibleIdentifiers.describe(objectName, detail)
                    Rectangle {
                        anchors.fill: parent
                        color: "transparent"
                        border.width: 1
                        border.color: VovevTheme.hairline
                    }
                    RowLayout {
                        id: rowLayout
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 12
                        SymbolIcon {
                            Layout.alignment: Qt.AlignTop
                            Layout.preferredWidth: 24
                            Layout.preferredHeight: 24
                            name: checklistRow.symbol
                            size: FontScale.iconStatus.pixelSize
                            color: (VovevTheme.dark, VovevTheme.accent, VovevTheme.tone(checklistRow.tone))
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            Text {
                                objectName: "checklistRowTitle"
                                Layout.fillWidth: true
                                text: checklistRow.title
                                textFormat: Text.PlainText
                                Accessible.name: text
                                font: FontScale.subtitle
                                color: checklistRow.state === "unknown" ? VovevTheme.textMuted : VovevTheme.textPrimary
                            }
                            Text {
                                objectName: "checklistRowDetail"
                                Layout.fillWidth: true
                                text: checklistRow.detail
                                textFormat: Text.PlainText
                                Accessible.name: text
                                wrapMode: Text.Wrap
                                font: FontScale.bodyRegular
                                color: VovevTheme.textMuted
                            }
                            GlassLinkButton {
                                objectName: "checklistAction-" + checklistRow.rowId
                                Accessible.description: AccessibleIdentifiers.describe(objectName)
                                visible: checklistRow.actionTitle !== "" && checklistRow.state !== "unknown"
                                text: checklistRow.actionTitle
                                onClicked: page.store.perform(checklistRow.rowId)
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            objectName: "setupChecklistFooter"
            Layout.fillWidth: true
            Layout.topMargin: 16
            spacing: 8
            SymbolIcon {
                name: page.store.footerSymbol
                size: 13
                color: (VovevTheme.dark, VovevTheme.accent, VovevTheme.tone(page.store.footerTone))
            }
            Text {
                objectName: "setupChecklistFooterText"
                Layout.fillWidth: true
                text: qsTr(page.store.footerTextKey)
                textFormat: Text.PlainText
                Accessible.name: text
                wrapMode: Text.Wrap
                font: FontScale.caption
                color: VovevTheme.textMuted
            }
        }

        TmuxSetupStatusLine {
            Layout.fillWidth: true
            Layout.topMargin: 12
        }

        SetupOptionalFeaturesView {
            Layout.fillWidth: true
            Layout.topMargin: 16
            poller: page.store.poller
            expanded: false
        }

        TerminalSourceSettingsSection {
            Layout.fillWidth: true
            Layout.topMargin: 20
        }
    }
}
