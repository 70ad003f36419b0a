#include "cli/cli_application.h"

#include <QCoreApplication>
#include <QLoggingCategory>

int main(int argc, char* argv[])
{
    // The debug log (start-up traces, background failures) stays quiet unless asked for: the
    // command line reports its own errors as one clear line.
    if (qEnvironmentVariableIsEmpty("LORIMEK_DEBUG")) {
        QLoggingCategory::setFilterRules(QStringLiteral("lorimek.warning=false"));
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lorimek"));
    QCoreApplication::setOrganizationName(QStringLiteral("Lorimek"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LORIMEK_VERSION));
    CliApplication cli(app.arguments().mid(1));
    return cli.exec();
}
