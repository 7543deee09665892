import QtQuick
import QtTest
import Vorlix.Supervision
import Vorlix.UiKit

// The provisioning failure alert and the file choosers over a stand-in poller.
TestCase {
    id: testCase
    name: "SupervisionDialogs"
    when: windowShown
    width: 480
    height: 360

    QtObject {
        id: fakePoller
        property var daemonProvisionAlert: null
        property var fileChoiceRequest: null
        property var answers: []
        property var picks: []
        function respondToDaemonProvisionAlert(index) {
            answers.push(index)
            daemonProvisionAlert = null
        }
        function completeFileChoice(url) {
            picks.push(String(url))
            fileChoiceRequest = null
        }
    }

    Component { id: alertComponent; DaemonProvisionFailureAlert { poller: fakePoller } }
    Component { id: chooserComponent; AgentPathChooser { poller: fakePoller } }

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

    function publishAlert() {
        fakePoller.daemonProvisionAlert = {
            failure: "replacementFailed",
            title: "The Vorlix daemon is not running",
            informativeText: "Vorlix could not install or verify its signed daemon.\n\n<b>not markup</b>",
            buttons: ["Restart Daemon", "Download Vorlix", "OK"]
        }
    }

    function init() {
        fakePoller.daemonProvisionAlert = null
        fakePoller.fileChoiceRequest = null
        fakePoller.answers = []
        fakePoller.picks = []
    }

    function test_alertShowsWhilePublishedAndHandsTheAnswerBack() {
        const view = createTemporaryObject(alertComponent, testCase)
        verify(!view.showing)
        publishAlert()
        verify(view.showing)
        const sheet = findIn(view.alert.host.contentItem, "windowAlertSheet")
        verify(sheet !== null)
        mouseClick(findIn(sheet, "alertButton1"))
        compare(fakePoller.answers, [1])
        verify(!view.showing)
    }

    function test_alertGoesWhenThePollerTakesItDown() {
        const view = createTemporaryObject(alertComponent, testCase)
        publishAlert()
        verify(view.showing)
        fakePoller.daemonProvisionAlert = null
        verify(!view.showing)
        compare(fakePoller.answers, [])
    }

    function test_chooserCancelAnswersEmpty_data() {
        return [{ tag: "project folder", kind: "projectFolder", dialog: "folderDialog" },
                { tag: "agent binary", kind: "agentBinary", dialog: "fileDialog" }]
    }

    function test_chooserCancelAnswersEmpty(data) {
        const chooser = createTemporaryObject(chooserComponent, testCase)
        fakePoller.fileChoiceRequest = { kind: data.kind, title: "Choose" }
        compare(chooser[data.dialog].title, "Choose")
        chooser[data.dialog].reject()
        compare(fakePoller.picks, [""])
        compare(fakePoller.fileChoiceRequest, null)
    }
}
