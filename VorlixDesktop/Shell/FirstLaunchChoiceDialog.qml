import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell

// The first start's question, shown while the first-launch choice asks: which
// files and settings of the coding agents change and what that means (the
// two buttons), and, each with its own switch (off until the user turns it
// on), the skills for Claude Code and the login item. It waits for the app's
// window (the first start opens it) and lies over it until answered: Escape
// and clicks beside it do not dismiss it. The app creates one, with its choice.
QtObject {
    id: root
    required property FirstLaunchChoice choice
    property var host: null
    property var view: null
    readonly property bool showing: view !== null

    function present() {
        if (view || !choice.asking)
            return
        const target = WindowAttachedAlert.hostWindow()
        if (!target)
            return
        target.requestActivate()
        host = target
        WindowAttachedAlert.markSheet(target, true)
        view = sheetComponent.createObject(target.contentItem)
    }

    function close() {
        if (!view)
            return
        const old = view
        view = null
        if (host)
            WindowAttachedAlert.markSheet(host, false)
        host = null
        old.destroy()
    }

    function answer(agentsActWithoutAsking, addSkills, startAtLogin) {
        close()
        choice.answer(agentsActWithoutAsking, addSkills, startAtLogin)
    }

    // Looks for a window to lie over while the question waits for one.
    property Timer waitForWindow: Timer {
        interval: 250
        repeat: true
        running: root.choice.asking && !root.showing
        onTriggered: root.present()
    }
    property Connections changes: Connections {
        target: root.choice
        function onAskingChanged() {
            if (!root.choice.asking)
                root.close()
        }
    }

    property Component panelComponent: Component {
        Item {
            id: panel
            readonly property FirstLaunchChoice choice: root.choice
            objectName: "firstLaunchChoice"
            implicitWidth: 460
            implicitHeight: column.implicitHeight + 40

            Rectangle {
                anchors.fill: parent
                color: VovevTheme.base
            }
            VovevCard { anchors.fill: parent }
            ColumnLayout {
                id: column
                anchors.fill: parent
                anchors.margins: 20
                spacing: 10
                Text {
                    Layout.fillWidth: true
                    text: qsTr("first_launch_choice.title")
                    textFormat: Text.PlainText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    font: FontScale.subtitle
                    color: VovevTheme.textPrimary
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("first_launch_choice.body")
                    textFormat: Text.PlainText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    font: FontScale.bodyRegular
                    color: VovevTheme.textPrimary
                }
                Repeater {
                    model: panel.choice.agentChanges
                    Text {
                        required property string modelData
                        Layout.fillWidth: true
                        text: modelData
                        textFormat: Text.PlainText
                        Accessible.name: text
                        wrapMode: Text.WrapAnywhere
                        font: FontScale.mono
                        color: VovevTheme.textPrimary
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("first_launch_choice.undo")
                    textFormat: Text.PlainText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    font: FontScale.bodyRegular
                    color: VovevTheme.textMuted
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    spacing: 10
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("first_launch_choice.skills")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: FontScale.body
                            color: VovevTheme.textPrimary
                        }
                        Text {
                            Layout.fillWidth: true
                            text: LanguageManager.fill(qsTr("first_launch_choice.skills_detail"),
                                                       [panel.choice.skillsChange])
                            textFormat: Text.PlainText
                            Accessible.name: text
                            wrapMode: Text.WrapAnywhere
                            font: FontScale.caption
                            color: VovevTheme.textMuted
                        }
                    }
                    GlassSwitch {
                        id: skills
                        objectName: "firstLaunchSkillsSwitch"
                        checked: false
                        Accessible.name: qsTr("first_launch_choice.skills")
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: panel.choice.offersLaunchAtLogin
                    spacing: 10
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("first_launch_choice.login")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: FontScale.body
                            color: VovevTheme.textPrimary
                        }
                        Text {
                            Layout.fillWidth: true
                            text: LanguageManager.fill(qsTr("first_launch_choice.login_detail"),
                                                       [panel.choice.autostartPath])
                            textFormat: Text.PlainText
                            Accessible.name: text
                            wrapMode: Text.WrapAnywhere
                            font: FontScale.caption
                            color: VovevTheme.textMuted
                        }
                    }
                    GlassSwitch {
                        id: login
                        objectName: "firstLaunchLoginSwitch"
                        checked: false
                        Accessible.name: qsTr("first_launch_choice.login")
                    }
                }
                // The buttons from the right; those that do not fit go to the next line.
                Flow {
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    spacing: 8
                    layoutDirection: Qt.RightToLeft
                    GlassButton {
                        objectName: "firstLaunchAllow"
                        kind: GlassButtonStyle.Prominent
                        text: qsTr("first_launch_choice.yes")
                        onClicked: root.answer(true, skills.checked, login.checked)
                    }
                    GlassButton {
                        objectName: "firstLaunchNotNow"
                        kind: GlassButtonStyle.Quiet
                        text: qsTr("first_launch_choice.not_now")
                        onClicked: root.answer(false, skills.checked, login.checked)
                    }
                }
            }
        }
    }

    // No dismissal without an answer: Escape and the backdrop leave the question open.
    property Component sheetComponent: Component {
        WindowSheet {
            backdropName: "firstLaunchChoiceSheet"
            content: root.panelComponent
        }
    }
}
