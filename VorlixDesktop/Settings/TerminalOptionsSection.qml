import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Settings

// The terminal behaviour options: four switches and three pickers, each one
// stored setting that the terminal surfaces read when they next need it.
ColumnLayout {
    id: section
    objectName: "terminalOptionsSection"
    spacing: 10

    function choiceLabel(row) { return row.translated ? qsTr(row.label) : row.label }

    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        implicitHeight: 1
        color: VovevTheme.hairline
    }

    TerminalOptionSwitch {
        Layout.fillWidth: true
        identifier: "autoFitEnabledToggle"
        title: qsTr("Auto-fit terminal width")
        help: qsTr("While you're looking at the Live Terminal, automatically take over the pane at the desktop's real column count. Off = always the shared mirror view.")
        on: AppearanceSettings.autoFitEnabled
        onChangeRequested: (on) => AppearanceSettings.autoFitEnabled = on
    }
    Divider {}
    TerminalOptionSwitch {
        Layout.fillWidth: true
        identifier: "copyOnSelectToggle"
        title: qsTr("Copy on select")
        help: qsTr("Selecting text in the terminal with the mouse copies it to the clipboard immediately. Copy on select only fires when you finish a drag selection — Ctrl+Shift+C still works the same as always.")
        on: AppearanceSettings.copyOnSelect
        onChangeRequested: (on) => AppearanceSettings.copyOnSelect = on
    }
    Divider {}
    TerminalOptionSwitch {
        Layout.fillWidth: true
        identifier: "desktopHistoryRewrapEnabledToggle"
        title: qsTr("Re-wrap scrollback on scroll-up (experimental)")
        help: qsTr("When scrolling up hits the top of what's on screen, replace older history with a version re-wrapped at the terminal's CURRENT width, instead of tmux's original (possibly narrower) scrollback. Only ever replaces history ABOVE what's already visible, once per attach — never touches typed commands or non-Claude output that isn't in the Claude transcript.")
        on: AppearanceSettings.desktopHistoryRewrapEnabled
        onChangeRequested: (on) => AppearanceSettings.desktopHistoryRewrapEnabled = on
    }
    Divider {}
    TerminalOptionSwitch {
        Layout.fillWidth: true
        identifier: "desktopHistoryDeHardWrapEnabledToggle"
        title: qsTr("Reflow Claude output in scrollback (experimental)")
        help: qsTr("Rejoins lines that Claude Code hard-wrapped at an earlier window width, inside its own output blocks only, so scrollback reflows at the current width and again on every resize. Your typed commands, shell output and other agents' output are never touched. Applies to newly loaded history.")
        on: AppearanceSettings.desktopHistoryDeHardWrapEnabled
        onChangeRequested: (on) => AppearanceSettings.desktopHistoryDeHardWrapEnabled = on
    }
    Divider {}
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        Text {
            text: qsTr("Terminal history limit")
            textFormat: Text.PlainText
            Accessible.name: text
            font: FontScale.paragraph
            color: VovevTheme.textPrimary
        }
        SegmentedPicker {
            objectName: "terminalHistoryLimitPicker"
            Accessible.name: qsTr("Terminal history limit")
            Accessible.description: AccessibleIdentifiers.describe("terminalHistoryLimitPicker")
            model: AppearanceSettings.historyLimitChoices
            currentValue: AppearanceSettings.terminalHistoryLimit
            labelFor: (row) => section.choiceLabel(row)
            valueFor: (row) => row.value
            onPicked: (value) => AppearanceSettings.terminalHistoryLimit = value
        }
        Text {
            Layout.fillWidth: true
            text: qsTr("Caps how much scrollback loads when you scroll up in a terminal. Lower is faster for panes with a lot of history.")
            textFormat: Text.PlainText
            Accessible.name: text
            wrapMode: Text.Wrap
            font: FontScale.bodyRegular
            color: VovevTheme.textPrimary
        }
        RowLayout {
            spacing: 8
            Text {
                text: qsTr("Terminal scroll sensitivity")
                textFormat: Text.PlainText
                Accessible.ignored: true
                font: FontScale.paragraph
                color: VovevTheme.textPrimary
            }
            GlassComboBox {
                id: sensitivity
                objectName: "terminalScrollSensitivityPicker"
                Accessible.name: qsTr("Terminal scroll sensitivity")
                model: AppearanceSettings.scrollSensitivityChoices
                textRole: "label"
                valueRole: "value"
                // A stored value none of the choices matches shows no choice.
                currentIndex: (count, AppearanceSettings.scrollSensitivityChoices.indexOfValue(
                    AppearanceSettings.terminalScrollSensitivity))
                displayText: currentIndex < 0 ? "" : currentText
                onActivated: (index) => AppearanceSettings.terminalScrollSensitivity = valueAt(index)
            }
        }
        Text {
            Layout.fillWidth: true
            text: qsTr("Controls touch and wheel scrolling. Applies on the next attach.")
            textFormat: Text.PlainText
            Accessible.name: text
            wrapMode: Text.Wrap
            font: FontScale.footnote
            color: VovevTheme.textMuted
        }
    }
    Divider {}
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        Text {
            text: qsTr("Held-key repeat speed")
            textFormat: Text.PlainText
            Accessible.name: text
            font: FontScale.paragraph
            color: VovevTheme.textPrimary
        }
        SegmentedPicker {
            objectName: "heldKeyRepeatIntervalPicker"
            Accessible.name: qsTr("Held-key repeat speed")
            Accessible.description: AccessibleIdentifiers.describe("heldKeyRepeatIntervalPicker")
            model: AppearanceSettings.repeatIntervalChoices
            currentValue: AppearanceSettings.heldKeyRepeatIntervalMs
            labelFor: (row) => section.choiceLabel(row)
            valueFor: (row) => row.value
            onPicked: (value) => AppearanceSettings.heldKeyRepeatIntervalMs = value
        }
        Text {
            Layout.fillWidth: true
            text: qsTr('Slows down held-key auto-repeat in the Live Terminal so a long press doesn\'t overshoot (e.g. deleting more than you meant). Never affects your first keystroke or a deliberate fast re-press — only the repeat stream after a key is held. "Raw" uses your computer\'s own Keyboard → Key Repeat Rate setting unthrottled.')
            textFormat: Text.PlainText
            Accessible.name: text
            wrapMode: Text.Wrap
            font: FontScale.footnote
            color: VovevTheme.textMuted
        }
    }
}
