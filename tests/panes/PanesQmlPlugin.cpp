// Imports the pane model's static QML module for the tests that read stores from QML.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VorlixPanesPlugin)
