import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Teams

// Creates an agent team: project, number of workers, agent kind and model,
// an optional first task for the manager, then the creation's progress and
// outcome. The fields keep their values after a creation.
ColumnLayout {
    id: form
    required property CrewControlPage page
    readonly property bool spawning: page.manager !== null && page.manager.spawnState.kind === "spawning"


    objectName: "crewSpawnForm"
    spacing: 12
    // Opened, the form takes the keyboard on its project field.
    onVisibleChanged: if (visible) projectField.forceActiveFocus()

    RowLayout {
        Layout.fillWidth: true
        SectionHeading { text: qsTr("crew.form.create_team_title") }
        Item { Layout.fillWidth: true }
        GlassButton {
            objectName: "crew-spawn-form-close"
            kind: GlassButtonStyle.Quiet
            compact: true
            iconName: "xmark"
            text: ""
            Accessible.name: qsTr("macos.crew_control_view.collapse_create_agent_team_form")
            onClicked: form.page.teamForm.close()
            HoverHandler { id: closeHover }
            PlainToolTip { visible: closeHover.hovered; text: qsTr("macos.crew_control_view.collapse") }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        CrewFormLabel { text: qsTr("crew.form.project") }
        CrewTextField {
            id: projectField
            objectName: "crew-spawn-project"
            Layout.fillWidth: true
            placeholderText: qsTr("macos.crew_control_view.e_g_vorlix")
            Accessible.name: qsTr("crew.form.project")
            text: form.page.teamForm.project
            onTextEdited: form.page.teamForm.project = text
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 18
        RowLayout {
            spacing: 10
            CrewFormLabel { text: qsTr("crew.form.workers") }
            SpinBox {
                objectName: "crew-spawn-workers"
                Layout.preferredWidth: 96
                from: 1
                to: 9
                value: form.page.teamForm.workerCount
                font: FontScale.body
                Accessible.name: qsTr("crew.form.workers")
                onValueModified: form.page.teamForm.workerCount = value
            }
            Text {
                objectName: "crew-spawn-size"
                text: LanguageManager.fill(qsTr(form.page.teamForm.workerCaptionKey), [form.page.teamForm.workerCount])
                textFormat: Text.PlainText
                font: FontScale.caption
                color: VovevTheme.textMuted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        RowLayout {
            spacing: 10
            CrewFormLabel { text: qsTr("crew.form.agent") }
            ComboBox {
                objectName: "crew-spawn-agent"
                Layout.preferredWidth: 110
                model: form.page.teamForm.agentKindLabels
                currentIndex: form.page.teamForm.agentKindOptions.indexOf(form.page.teamForm.agentKind)
                font: FontScale.caption
                Accessible.name: qsTr("crew.form.agent")
                onActivated: index => form.page.teamForm.agentKind = form.page.teamForm.agentKindOptions[index]
            }
        }
        RowLayout {
            spacing: 10
            CrewFormLabel { text: qsTr("crew.form.model") }
            ComboBox {
                objectName: "crew-spawn-model"
                Layout.preferredWidth: 110
                model: form.page.teamForm.modelLabels
                currentIndex: form.page.teamForm.modelValues.indexOf(form.page.teamForm.model)
                font: FontScale.caption
                Accessible.name: qsTr("crew.form.model")
                onActivated: index => form.page.teamForm.model = form.page.teamForm.modelValues[index]
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        CrewFormLabel { text: qsTr("crew.form.first_task") }
        CrewTextField {
            objectName: "crew-spawn-task"
            Layout.fillWidth: true
            placeholderText: qsTr("macos.crew_control_view.optional_seeds_the_manager")
            Accessible.name: qsTr("crew.form.first_task")
            text: form.page.teamForm.firstTask
            onTextEdited: form.page.teamForm.firstTask = text
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        GlassButton {
            objectName: "crew-spawn-create"
            Accessible.description: AccessibleIdentifiers.describe(objectName)
            kind: GlassButtonStyle.Prominent
            iconName: form.spawning ? "" : "plus.circle.fill"
            text: form.spawning ? qsTr("crew.form.creating") : qsTr("crew.form.create_team")
            enabled: form.page.teamForm.canCreate
            onClicked: form.page.teamForm.create()
        }
        ActionableFailureRow {
            visible: form.page.manager !== null && form.page.manager.spawnState.kind === "failed"
            Layout.fillWidth: true
            failure: form.page.manager ? form.page.manager.spawnState.failure : none
        }
        CrewStatusInline {
            objectName: "crew-spawn-done"
            visible: form.page.manager !== null && form.page.manager.spawnState.kind === "done"
            Layout.fillWidth: true
            icon: "checkmark.circle.fill"
            tint: VovevTheme.statusOk
            text: form.page.manager ? form.page.manager.spawnState.message : ""
        }
    }
}
