import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Settings

// The language card: the app's language, each choice named in its own
// language. A choice is stored at once and every text follows.
RowLayout {
    id: section
    objectName: "languageSection"
    spacing: 8
    readonly property string title: qsTr("Language")

    SymbolIcon { name: "globe"; size: 15; color: VovevTheme.accent }
    Text {
        text: section.title
        textFormat: Text.PlainText
        Accessible.name: text
        font: FontScale.paragraph
        color: VovevTheme.textPrimary
    }
    Item { Layout.fillWidth: true }
    GlassComboBox {
        id: picker
        objectName: "languagePicker"
        Accessible.name: section.title
        Accessible.description: AccessibleIdentifiers.describe("settings-language-picker")
        Layout.preferredWidth: 150
        model: LanguageManager.choices
        textRole: "name"
        valueRole: "code"
        // Again once the choices are in.
        currentIndex: (count, indexOfValue(LanguageManager.language))
        onActivated: (index) => LanguageManager.language = valueAt(index)
    }
}
