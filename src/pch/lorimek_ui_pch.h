// The interface's precompiled header: the common one plus the Qt Quick, QML and painting headers
// that the view models and painted items parse.
#pragma once

#include "lorimek_pch.h"

#include <QAbstractListModel>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QQuickWindow>
