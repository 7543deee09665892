import QtQuick
import Vorlix.Foundation
import Vorlix.UiKit

// "You have control", shown for a moment after control came back.
VorlixToast {
    objectName: "takeover-holder-toast"
    text: qsTr("macos.mac_takeover_chrome.you_have_control")
    tone: Tone.Ok
}
