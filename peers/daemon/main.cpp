/*
 * Runs the tool on the arguments after the program name.
 */
#include "ToolMain.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("vorlix"));
    return ToolMain::run(app.arguments().mid(1));
}
