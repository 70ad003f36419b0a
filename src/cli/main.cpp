#include "cli/cli_application.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lorimek"));
    QCoreApplication::setOrganizationName(QStringLiteral("Lorimek"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LORIMEK_VERSION));
    CliApplication cli(app.arguments().mid(1));
    return cli.exec();
}
