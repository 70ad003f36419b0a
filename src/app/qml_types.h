#pragma once

class QQmlEngine;

// Registers the application's C++ types with QML under the module "Lorimek" (once per process)
// and makes the style, the widgets and the screens importable by `engine`.
class QmlTypes {
public:
    static void registerAll();
    static void prepareEngine(QQmlEngine& engine);
};
