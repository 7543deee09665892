// The entry of the tool library: every command line the front executable
// does not answer itself.

#include "ToolMain.h"

#include <QCoreApplication>

extern "C" __attribute__((visibility("default"))) int vorlix_tool_main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("vorlix"));
    return ToolMain::run(app.arguments().mid(1));
}
