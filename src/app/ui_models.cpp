/*
 * Builds all of the interface's view models in one place and parents each to this object, so they
 * are deleted with it. It routes their failure and notice signals into the snack bar, and
 * publishes each model into a QML context under a fixed name.
 */
#include "app/ui_models.h"

#include "app/drop_importer.h"
#include "app/library_view_model.h"
#include "app/router.h"
#include "app/search_bar_model.h"
#include "app/shell_model.h"
#include "app/snack_bar_model.h"
#include "app/update_banner_model.h"
#include "app/viewer_state.h"
#include "features/collections/collections_model.h"
#include "features/profile/account_model.h"
#include "features/settings/settings_model.h"

#include <QQmlContext>

// Members are built in their declaration order in the header, and later ones take earlier
// pointers. The search bar needs the router, and the shell needs the router, viewer and search
// bar. Reordering the declarations would hand them uninitialised pointers.
UiModels::UiModels(QObject* parent)
    : QObject(parent)
    , m_router(new Router(this))
    , m_viewer(new ViewerState(this))
    , m_search(new SearchBarModel(m_router, this))
    , m_shell(new ShellModel(m_router, m_viewer, m_search, this))
    , m_update(new UpdateBannerModel(this))
    , m_account(new AccountModel(m_router, this))
    , m_dropImporter(new DropImporter(this))
    , m_library(new LibraryViewModel(this))
    , m_snackBar(new SnackBarModel(this))
    , m_collections(new CollectionsModel(this))
    , m_settings(new SettingsModel(this))
{
    // Collection failures, settings save failures and viewer notices all become snack bar
    // messages. These three connections are the only routing for them.
    connect(m_collections, &CollectionsModel::failed, m_snackBar, &SnackBarModel::show);
    connect(m_settings, &SettingsModel::saveFailed, m_snackBar, &SnackBarModel::show);
    connect(m_viewer, &ViewerState::notice, m_snackBar, &SnackBarModel::show);
}

void UiModels::expose(QQmlContext& context) const
{
    // setContextProperty does not take ownership; the parent set in the constructor still owns
    // each model. These names are what QML code refers to. Bindings evaluated before this call
    // find the names undefined.
    context.setContextProperty(QStringLiteral("appRouter"), m_router);
    context.setContextProperty(QStringLiteral("viewerState"), m_viewer);
    context.setContextProperty(QStringLiteral("searchBar"), m_search);
    context.setContextProperty(QStringLiteral("shellModel"), m_shell);
    context.setContextProperty(QStringLiteral("updateBanner"), m_update);
    context.setContextProperty(QStringLiteral("accountModel"), m_account);
    context.setContextProperty(QStringLiteral("dropImporter"), m_dropImporter);
    context.setContextProperty(QStringLiteral("library"), m_library);
    context.setContextProperty(QStringLiteral("snackBar"), m_snackBar);
    context.setContextProperty(QStringLiteral("collectionsModel"), m_collections);
    context.setContextProperty(QStringLiteral("settingsModel"), m_settings);
}
