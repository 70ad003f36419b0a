#pragma once

#include "services/indexing/indexing_progress.h"

#include <QElapsedTimer>
#include <QObject>

class ServiceGraph;
class UiModels;

// Connects the interface's view models to the service graph: the router to the backend client,
// the search bar to the search controller, the rail to the counts, collections, indexing status
// and account, the viewer to the selected screenshot, and the update banner to the update
// check. The shell's first appearance starts the bootstrap, the change feed, the interaction
// tracker and the update check.
class GraphBinding : public QObject {
    Q_OBJECT
public:
    GraphBinding(UiModels& models, ServiceGraph& graph, QObject* parent = nullptr);

private:
    void bindSearch();
    void bindRail();
    void bindAccount();
    void bindUpdate();
    void bindLibrary();
    void onShellFirstShown();

    UiModels& m_models;
    ServiceGraph& m_graph;
    // Counts and time left of the indexing run under way, for the rail's footer.
    IndexingProgress m_indexingProgress;
    QElapsedTimer m_indexingClock;
};
