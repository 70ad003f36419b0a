#include <QGuiApplication>
#include <QQuickWindow>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QQuickWindow window;
    window.setTitle(QStringLiteral("Lorimek"));
    window.resize(1440, 900);
    window.show();
    return app.exec();
}
