import QtQuick
import QtTest
import Vorlix.Supervision
import Vorlix.UiKit
import VorlixTest

// The provisioning failure alert and the file choosers over the app's stores.
TestCase {
    id: testCase
    name: "SupervisionDialogs"
    when: windowShown
    width: 480
    height: 360

    Component { id: alertComponent; DaemonProvisionFailureAlert { provisioning: Fixture.provisioning } }
    Component { id: chooserComponent; AgentPathChooser { agents: Fixture.agents } }

    function findIn(root, name) {
        if (!root)
            return null
        if (root.objectName === name)
            return root
        for (let i = 0; i < root.children.length; ++i) {
            const found = findIn(root.children[i], name)
            if (found)
                return found
        }
        return null
    }

    // A failure the user is shown, once a fresh poll finds the daemon down.
    function publishAlert(view) {
        Fixture.installStoppedTool()
        Fixture.recordReplacementFailure()
        tryCompare(view, "showing", true, 10000)
        compare(Fixture.provisioning.alert.failure, "replacementFailed")
    }

    function cleanup() {
        Fixture.provisioning.dismissAlert()
        Fixture.clearFailure()
    }

    function test_alertShowsWhilePublishedAndHandsTheAnswerBack() {
        const view = createTemporaryObject(alertComponent, testCase)
        verify(!view.showing)
        publishAlert(view)
        const sheet = findIn(view.alert.host.contentItem, "windowAlertSheet")
        verify(sheet !== null)
        const opened = Fixture.openedPages
        mouseClick(findIn(sheet, "alertButton1"))  // the download page
        compare(Fixture.openedPages, opened + 1)
        verify(!Fixture.provisioning.alert.isShown)
        verify(!view.showing)
    }

    function test_alertGoesWhenProvisioningTakesItDown() {
        const view = createTemporaryObject(alertComponent, testCase)
        publishAlert(view)
        const opened = Fixture.openedPages
        Fixture.provisioning.dismissAlert()
        verify(!view.showing)
        compare(Fixture.openedPages, opened)
    }

    function test_chooserCancelAnswersEmpty_data() {
        return [{ tag: "project folder", dialog: "folderDialog" }, { tag: "agent binary", dialog: "fileDialog" }]
    }

    function test_chooserCancelAnswersEmpty(data) {
        const chooser = createTemporaryObject(chooserComponent, testCase)
        if (data.dialog === "folderDialog")
            Fixture.agents.chooseProjectFolder()
        else
            Fixture.agents.chooseCustomAgentPath()
        verify(chooser[data.dialog].title !== "")
        compare(chooser[data.dialog].title, Fixture.agents.fileChoiceTitle)
        chooser[data.dialog].reject()
        compare(Fixture.agents.fileChoice, AgentSetup.None)
        compare(Fixture.agents.agentRootPath, "")
    }
}
