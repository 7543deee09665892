import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Teams

// Creates an agent group: panes of one agent kind side by side, in an even
// count, with an optional name.
ColumnLayout {
    id: form
    required property CrewControlPage page
    readonly property bool spawning: page.manager !== null && page.manager.groupSpawnState.kind === "spawning"


    objectName: "crewGroupForm"
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        Text {
            text: qsTr("crew.new_agent_group")
            textFormat: Text.PlainText
            font: FontScale.caption
            color: VovevTheme.textPrimary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Item { Layout.fillWidth: true }
        GlassButton {
            objectName: "crew-group-form-close"
            kind: GlassButtonStyle.Quiet
            compact: true
            iconName: "xmark"
            text: ""
            Accessible.name: qsTr("crew.close")
            onClicked: form.page.groupForm.close()
        }
    }
    Text {
        Layout.fillWidth: true
        text: qsTr("crew.new_agent_group.subtitle")
        textFormat: Text.PlainText
        font: FontScale.caption
        color: VovevTheme.textMuted
        wrapMode: Text.Wrap
        Layout.preferredHeight: implicitHeight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    RowLayout {
        spacing: 8
        ComboBox {
            objectName: "agent-group-kind"
            model: form.page.groupForm.kindOptions
            currentIndex: form.page.groupForm.kindOptions.indexOf(form.page.groupForm.kind)
            font: FontScale.caption
            Accessible.name: qsTr("crew.agent_kind")
            onActivated: index => form.page.groupForm.kind = form.page.groupForm.kindOptions[index]
        }
        SpinBox {
            objectName: "agent-group-count-stepper"
            from: 2
            to: 8
            stepSize: 2
            value: form.page.groupForm.count
            font: FontScale.caption
            textFromValue: (value) => (LanguageManager.fill(qsTr("crew.agent_count_format"), [value]))
            valueFromText: (text) => parseInt(text)
            Accessible.name: LanguageManager.fill(qsTr("crew.agent_count_format"), [value])
            onValueModified: form.page.groupForm.count = value
        }
    }
    Text {
        Layout.fillWidth: true
        text: qsTr("crew.groups.grow")
        textFormat: Text.PlainText
        font: FontScale.caption
        color: VovevTheme.textMuted
        wrapMode: Text.Wrap
        Layout.preferredHeight: implicitHeight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    CrewTextField {
        objectName: "agent-group-name"
        Layout.fillWidth: true
        textFont: FontScale.caption
        placeholderText: qsTr("crew.name_optional")
        text: form.page.groupForm.name
        onTextEdited: form.page.groupForm.name = text
    }
    RowLayout {
        Layout.fillWidth: true
        GlassButton {
            objectName: "agent-group-create-button"
            Accessible.description: AccessibleIdentifiers.describe(objectName)
            kind: GlassButtonStyle.Quiet
            text: form.spawning ? qsTr("crew.form.creating") : qsTr("crew.create_group")
            enabled: !form.spawning
            onClicked: form.page.groupForm.create()
        }
        ActionableFailureRow {
            visible: form.page.manager !== null && form.page.manager.groupSpawnState.kind === "failed"
            Layout.fillWidth: true
            failure: form.page.manager ? form.page.manager.groupSpawnState.failure : none
        }
        Text {
            id: groupDone
            objectName: "crew-group-done"
            visible: form.page.manager !== null && form.page.manager.groupSpawnState.kind === "done"
            Layout.fillWidth: true
            text: form.page.manager ? form.page.manager.groupSpawnState.message : ""
            textFormat: Text.PlainText
            font: FontScale.caption
            color: VovevTheme.textMuted
            wrapMode: Text.Wrap
            Layout.preferredHeight: implicitHeight
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
            readonly property SpokenNotice notice: SpokenNotice { item: groupDone; text: groupDone.text }
        }
    }
}
