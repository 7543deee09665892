import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit

// A page's load state where its list would be: the loading row (spinner and
// text), the empty state, the unavailable state or the failure (worded now,
// with its remedy, or a retry when the page gives one). Nothing is drawn
// while the page's list is shown, so the view hides itself then.
Item {
    id: view
    // The page's state, bound to its store's: `load: store.loadState`. Held as
    // handed over, not as a typed copy: a typed property keeps still when the
    // store announces an equal state again, which is how a language switch
    // reaches the texts shown.
    property var load: unbound
    // Idle, until a page binds `load`.
    property loadState unbound
    // The page's list is on screen: no row is drawn.
    property bool listShown: false
    // When the empty state shows; pages whose "loaded" can still list nothing widen it.
    property bool showsEmpty: load.isEmpty
    property string loadingText
    property string emptyIcon: "tray"
    property string emptyTitle
    // The state's own notice when it has one.
    property string emptyMessage: noticeText
    // A button under the empty state (a function, with its title), or undefined.
    property var emptyAction: undefined
    property var emptyActionTitle: undefined
    property var emptyActionIcon: undefined
    property string unavailableIcon: "exclamationmark.triangle"
    property string unavailableTitle
    property string unavailableMessage: noticeText
    // What to do about it (a function, with its title), or undefined.
    property var unavailableAction: undefined
    property var unavailableActionTitle: undefined
    property var unavailableActionIcon: undefined
    property string failedIcon: "exclamationmark.triangle"
    property string failedTitle
    // Shown instead of a failure no relay error rule explains ("" shows its own text).
    property string unexplainedMessage
    // A function that reads again, or undefined.
    property var retry: undefined
    // Object names of the rows (tests and the layout check find them).
    property string loadingName: "loadStateLoading"
    property string emptyName: "loadStateEmpty"
    property string unavailableName: "loadStateUnavailable"
    property string failedName: "loadStateFailed"
    // Padding above and below the loading row when the view is laid out by its size.
    property int loadingPadding: 24

    readonly property bool hasRetry: typeof retry === "function"
    // Worded when read: the store announces its state again on a language switch.
    readonly property string noticeText: load.text
    readonly property actionableFailure failure: ActionableFailureResolver.resolve(load.failure, hasRetry)
    readonly property bool showsLoading: !listShown && load.isBusy
    readonly property bool showsEmptyRow: !listShown && showsEmpty && !load.isBusy && !load.isUnavailable && !load.isFailed
    readonly property bool showsUnavailable: !listShown && load.isUnavailable
    readonly property bool showsFailed: !listShown && load.isFailed

    visible: showsLoading || showsEmptyRow || showsUnavailable || showsFailed
    implicitWidth: Math.max(loadingRow.implicitWidth, empty.implicitWidth, unavailable.implicitWidth, failed.implicitWidth)
    implicitHeight: showsLoading ? loadingRow.implicitHeight + 2 * loadingPadding
        : showsEmptyRow ? empty.implicitHeight
        : showsUnavailable ? unavailable.implicitHeight
        : showsFailed ? failed.implicitHeight : 0

    RowLayout {
        id: loadingRow
        objectName: view.loadingName
        anchors.centerIn: parent
        visible: view.showsLoading
        spacing: 8
        ProgressSpinner { running: loadingRow.visible; Layout.preferredWidth: 16; Layout.preferredHeight: 16 }
        Text {
            objectName: "loadStateLoadingText"
            text: view.loadingText
            textFormat: Text.PlainText
            font: FontScale.body
            color: VovevTheme.textMuted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    SurfaceEmptyState {
        id: empty
        objectName: view.emptyName
        anchors.fill: parent
        visible: view.showsEmptyRow
        icon: view.emptyIcon
        title: view.emptyTitle
        message: view.emptyMessage
        action: view.emptyAction
        actionTitle: view.emptyActionTitle
        actionIcon: view.emptyActionIcon
    }
    SurfaceEmptyState {
        id: unavailable
        objectName: view.unavailableName
        anchors.fill: parent
        visible: view.showsUnavailable
        icon: view.unavailableIcon
        title: view.unavailableTitle
        message: view.unavailableMessage
        action: view.unavailableAction
        actionTitle: view.unavailableActionTitle
        actionIcon: view.unavailableActionIcon
    }
    SurfaceEmptyState {
        id: failed
        objectName: view.failedName
        anchors.fill: parent
        visible: view.showsFailed
        icon: view.failedIcon
        title: view.failedTitle
        message: view.unexplainedMessage !== "" && view.failure.code === "" ? view.unexplainedMessage
                                                                           : view.failure.message
        actionTitle: view.failure.actionTitle !== "" ? view.failure.actionTitle : undefined
        action: view.failure.actionTitle === "" ? undefined : function() {
            if (view.failure.isRemedy)
                ActionableFailureResolver.performRemedy(view.failure.code)
            else if (view.hasRetry)
                view.retry()
        }
    }
}
