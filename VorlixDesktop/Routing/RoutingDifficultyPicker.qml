import QtQuick
import Vorlix.Routing

// The highest task difficulty an agent takes, as a segmented picker in the
// routing catalogue's order. `picked(value)` asks the owner to store the raw
// value; `maxDifficulty` follows its binding.
RoutingSegmentedPicker {
    id: picker
    required property string maxDifficulty
    signal picked(string value)

    readonly property var difficulties: RoutingPages.difficulties
    options: [qsTr("routing.difficulty.light"), qsTr("routing.difficulty.standard"), qsTr("routing.difficulty.heavy")]
    currentIndex: Math.max(0, difficulties.indexOf(maxDifficulty))
    onChosen: index => picker.picked(difficulties[index])
}
