#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Which renderer draws the window. Without a graphics device Qt Quick's default renderer would
// run OpenGL emulated on the processor (Mesa's llvmpipe): a 60 MB compiler in memory and every
// frame rasterised through it. Qt Quick's own software renderer draws the same screens with far
// less of both; the few effects that need shaders have plain fallbacks in the QML.
enum class SceneGraph { QtDefault, Software };

struct GraphicsSituation {
    // The user picked a renderer through Qt's own variables; that choice always holds.
    bool chosenByUser = false;
    // Graphics devices present (render nodes, the proprietary NVIDIA driver's nodes).
    QStringList devices;
};

// What this machine has: Qt's renderer variables from `environment`, devices under `devRoot`.
GraphicsSituation readGraphicsSituation(const QProcessEnvironment& environment,
                                        const QString& devRoot = QStringLiteral("/dev"));

SceneGraph chooseSceneGraph(const GraphicsSituation& situation);

// Applies `choice` to every window created from now on (before the first one).
void applySceneGraph(SceneGraph choice);
