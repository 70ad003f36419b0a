/*
 * Reads the renderer variables and device nodes, decides from them whether to fall back to Qt
 * Quick's software renderer, and applies that choice. main runs the three steps in order before
 * any window exists.
 */
#include "app/scene_graph_choice.h"

#include <QDir>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSGRendererInterface>

Q_LOGGING_CATEGORY(lcSceneGraph, "lorimek.render")

GraphicsSituation readGraphicsSituation(const QProcessEnvironment& environment,
                                        const QString& devRoot)
{
    GraphicsSituation situation;
    // A non-empty value in either variable marks the renderer as chosen by the user.
    for (const char* name : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND"}) {
        if (!environment.value(QString::fromLatin1(name)).isEmpty()) {
            situation.chosenByUser = true;
        }
    }
    const QDir dri(devRoot + QStringLiteral("/dri"));
    for (const QString& node :
         dri.entryList({QStringLiteral("renderD*")}, QDir::Files | QDir::System)) {
        situation.devices.append(dri.filePath(node));
    }
    const QDir dev(devRoot);
    for (const QString& node :
         dev.entryList({QStringLiteral("nvidia[0-9]*")}, QDir::Files | QDir::System)) {
        situation.devices.append(dev.filePath(node));
    }
    return situation;
}

SceneGraph chooseSceneGraph(const GraphicsSituation& situation)
{
#if defined(Q_OS_LINUX)
    // Falls back only on Linux with no user choice and no device node. QtDefault leaves Qt's own
    // pick untouched.
    if (!situation.chosenByUser && situation.devices.isEmpty()) {
        return SceneGraph::Software;
    }
#else
    // Elsewhere the platform's graphics API has its own fallback (Direct3D's WARP, Metal).
    Q_UNUSED(situation);
#endif
    return SceneGraph::QtDefault;
}

void applySceneGraph(SceneGraph choice)
{
    if (choice == SceneGraph::Software) {
        qCInfo(lcSceneGraph) << "No graphics device: drawing with Qt Quick's software renderer"
                             << "(QSG_RHI_BACKEND=opengl draws with OpenGL instead)";
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
}
