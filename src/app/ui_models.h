/*
 * Declares the owner of the interface's view models. Forward declarations keep the models' headers
 * out of every file that includes this one.
 */
#pragma once

#include <QObject>

class AccountModel;
class DropImporter;
class LibraryViewModel;
class CollectionsModel;
class QQmlContext;
class Router;
class SearchBarModel;
class SettingsModel;
class ShellModel;
class SnackBarModel;
class UpdateBannerModel;
class ViewerState;

// The interface's view models, created together and handed to QML as context properties:
// appRouter, shellModel, viewerState, searchBar, updateBanner, accountModel, dropImporter,
// library, snackBar, collectionsModel and settingsModel.
class UiModels : public QObject {
    Q_OBJECT
public:
    // Creates all eleven models at once and wires the snack bar; see the source file for the order
    // this needs.
    explicit UiModels(QObject* parent = nullptr);

    // The accessors hand out references because the constructor always creates every model. The
    // objects stay owned by this instance.
    Router& router() const { return *m_router; }
    ViewerState& viewer() const { return *m_viewer; }
    SearchBarModel& search() const { return *m_search; }
    ShellModel& shell() const { return *m_shell; }
    UpdateBannerModel& update() const { return *m_update; }
    AccountModel& account() const { return *m_account; }
    DropImporter& dropImporter() const { return *m_dropImporter; }
    LibraryViewModel& library() const { return *m_library; }
    SnackBarModel& snackBar() const { return *m_snackBar; }
    CollectionsModel& collections() const { return *m_collections; }
    SettingsModel& settings() const { return *m_settings; }

    // Publishes every model into `context` under its QML name; it does not change this object.
    void expose(QQmlContext& context) const;

private:
    // The declaration order below is the construction order the constructor relies on.
    Router* m_router;
    ViewerState* m_viewer;
    SearchBarModel* m_search;
    ShellModel* m_shell;
    UpdateBannerModel* m_update;
    AccountModel* m_account;
    DropImporter* m_dropImporter;
    LibraryViewModel* m_library;
    SnackBarModel* m_snackBar;
    CollectionsModel* m_collections;
    SettingsModel* m_settings;
};
