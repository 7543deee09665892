import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Supervision

// The collapsible block of the daemon's optional permissions (remote clicks,
// permission dialogs). Linux has no per-app grant to switch on: each row shows
// what the daemon reports, or that it is not needed here, and offers no link.
ColumnLayout {
    id: block
    required property StatusPoller poller
    property bool expanded: false
    spacing: 0


    Button {
        id: disclosure
        objectName: "optionalFeaturesToggle"
        Layout.fillWidth: true
        padding: 0
        flat: true
        text: qsTr("checklist.moreFeatures.title")
        Accessible.name: text
        Accessible.onPressAction: clicked()
        onClicked: block.expanded = !block.expanded
        contentItem: RowLayout {
            spacing: 6
            SymbolIcon {
                name: block.expanded ? "chevron.down" : "chevron.right"
                size: 11
                color: VovevTheme.textMuted
            }
            Text {
                text: disclosure.text
                textFormat: Text.PlainText
                font: FontScale.bodyRegular
                color: VovevTheme.textPrimary
            }
            Item { Layout.fillWidth: true }
        }
        background: Item { FocusRing { shown: disclosure.visualFocus } }
    }

    ColumnLayout {
        objectName: "optionalFeatures"
        visible: block.expanded
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 8
        FeatureRow {
            featureKey: "accessibility"
            titleKey: "setup.optional.accessibility"
            reasonKey: "setup.optional.accessibility.reason"
            grant: block.poller ? block.poller.daemonAccessibilityGranted : StatusPoller.Unreported
        }
        FeatureRow {
            featureKey: "automation"
            titleKey: "setup.optional.automation"
            reasonKey: "setup.optional.automation.reason"
            grant: block.poller ? block.poller.daemonAutomationGranted : StatusPoller.Unreported
        }
    }

    component FeatureRow: VovevCard {
        id: feature
        required property string featureKey
        required property string titleKey
        required property string reasonKey
        required property int grant
        objectName: "optionalFeature-" + featureKey
        Layout.fillWidth: true
        implicitHeight: featureRow.implicitHeight + 24
        RowLayout {
            id: featureRow
            anchors.fill: parent
            anchors.margins: 12
            spacing: 12
            SymbolIcon {
                Layout.alignment: Qt.AlignTop
                name: feature.grant === StatusPoller.Granted ? "checkmark.circle.fill" : "plus.circle"
                size: 15
                color: feature.grant === StatusPoller.Granted ? VovevTheme.statusOk : VovevTheme.textMuted
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    text: qsTr(feature.titleKey)
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.subtitle
                    color: VovevTheme.textPrimary
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr(feature.reasonKey)
                    textFormat: Text.PlainText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    font: FontScale.bodyRegular
                    color: VovevTheme.textMuted
                }
                Text {
                    objectName: "optionalFeatureState"
                    Layout.fillWidth: true
                    text: feature.grant === StatusPoller.Granted ? qsTr("setup.optional.granted")
                        : feature.grant === StatusPoller.Denied ? qsTr("setup.optional.denied")
                        : qsTr("setup.optional.not_needed")
                    textFormat: Text.PlainText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    font: FontScale.caption
                    color: VovevTheme.textMuted
                }
            }
        }
    }
}
