import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Setup

// Which tmux server the daemon mirrors: the servers it can read with their
// session counts, the one in use and the recommended one. A click switches at
// once, except the user's own default server, which asks first.
ColumnLayout {
    id: section
    objectName: "settings-terminal-source-section"
    readonly property LiveTmuxSourceSettings settings: LiveTmuxSourceSettings
    // The source waiting for the consent question.
    property string pendingConsentSource: ""
    spacing: 10

    function select(source) {
        if (source === settings.currentSource)
            return
        if (source === "default") {
            pendingConsentSource = source
            consent.present()
            return
        }
        settings.switchTo(source)
    }

    Component.onCompleted: settings.refreshNow()

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        SymbolIcon {
            Layout.alignment: Qt.AlignTop
            name: "server.rack"
            size: 20
            color: VovevTheme.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                text: qsTr("macos.tmux_source_header_control.terminal_source")
                textFormat: Text.PlainText
                Accessible.name: text
                font: FontScale.title
                color: VovevTheme.textPrimary
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("macos.tmux_source_header_control.which_tmux_server_vorlix_reads_from_applies_instantly")
                textFormat: Text.PlainText
                Accessible.name: text
                wrapMode: Text.Wrap
                font: FontScale.paragraph
                color: VovevTheme.textMuted
            }
        }
        BusyIndicator {
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            running: section.settings.isRefreshing || section.settings.isSwitching
            visible: running
        }
    }

    VovevCard {
        objectName: "settings-terminal-source-card"
        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight + 20
        ColumnLayout {
            id: cardColumn
            anchors.fill: parent
            anchors.margins: 10
            spacing: 2
            Text {
                text: qsTr("macos.tmux_source_header_control.reading_from")
                textFormat: Text.PlainText
                Accessible.name: text
                font: FontScale.captionSemibold
                color: VovevTheme.textMuted
            }
            Repeater {
                model: section.settings.rows
                delegate: TmuxSourceRow {
                    required property string source
                    required property string label
                    required property string sessions
                    required property bool selected
                    required property bool recommended
                    objectName: "tmuxSource-" + source
                    Layout.fillWidth: true
                    sourceLabel: label
                    sessionText: sessions
                    isSelected: selected
                    isRecommended: recommended
                    enabled: !section.settings.isSwitching
                    onClicked: section.select(source)
                }
            }
        }
    }

    Text {
        objectName: "tmuxSourceError"
        Layout.fillWidth: true
        visible: section.settings.lastError !== ""
        text: section.settings.lastError
        textFormat: Text.PlainText
        Accessible.name: text
        wrapMode: Text.Wrap
        font: FontScale.footnote
        color: VovevTheme.statusErr
    }

    WindowAlert {
        id: consent
        title: qsTr("setup.tmux_source.consent_title")
        message: qsTr("macos.tmux_source_header_control.vorlix_will_show_and_control_every_session_on")
        buttons: [qsTr("macos.tmux_source_header_control.use_my_own_tmux"), qsTr("macos.crew_control_view.cancel")]
        onCompleted: response => {
            const source = section.pendingConsentSource
            section.pendingConsentSource = ""
            if (response === 0 && source !== "")
                section.settings.switchTo(source)
        }
    }
}
