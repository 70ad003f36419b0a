/*
 * Registers the C++ widgets, painters and models with QML, then prepares each engine with the
 * import path, the image size limit and the three image providers. Creatable types can be declared
 * in QML. Uncreatable ones are reachable only as objects the application hands over, and
 * singletons are built by QML on demand. prepareEngine has to run before the engine loads any QML
 * that imports "Lorimek" or the controls.
 */
#include "app/qml_types.h"

#include "app/card_window_model.h"
#include "app/drop_importer.h"
#include "app/image_providers.h"
#include "app/library_feed.h"
#include "app/library_view_model.h"
#include "app/nav_items_model.h"
#include "app/router.h"
#include "app/screenshot_list_model.h"
#include "app/search_bar_model.h"
#include "app/shell_model.h"
#include "app/snack_bar_model.h"
#include "app/theme/app_theme.h"
#include "app/update_banner_model.h"
#include "app/viewer_state.h"
#include "app/window_handle.h"
#include "features/auth/auth_form.h"
#include "features/collections/collections_model.h"
#include "features/collections/rounded_gradient_item.h"
#include "features/profile/account_model.h"
#include "features/settings/settings_model.h"
#include "widgets/animation_gate.h"
#include "widgets/box_shadow_item.h"
#include "widgets/gradient_text_item.h"
#include "widgets/icon_item.h"
#include "widgets/radial_glow_item.h"
#include "widgets/rounded_image_item.h"
#include "widgets/search_ring_item.h"
#include "widgets/shimmer_item.h"

#include <QImageReader>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml>

void QmlTypes::registerAll()
{
    // Guards against registering twice when several engines are prepared, since prepareEngine
    // calls this every time.
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    const char* uri = "Lorimek";
    // QML builds the theme through this callback the first time an engine uses "Theme".
    qmlRegisterSingletonType<AppTheme>(
        uri, 1, 0, "Theme", [](QQmlEngine*, QJSEngine*) -> QObject* { return new AppTheme(); });
    qmlRegisterType<IconItem>(uri, 1, 0, "AppIcon");
    qmlRegisterType<GradientTextItem>(uri, 1, 0, "GradientTextPainter");
    qmlRegisterType<BoxShadowItem>(uri, 1, 0, "BoxShadowPainter");
    qmlRegisterType<RadialGlowItem>(uri, 1, 0, "RadialGlow");
    qmlRegisterType<ShimmerItem>(uri, 1, 0, "ShimmerPainter");
    qmlRegisterType<SearchRingItem>(uri, 1, 0, "SearchRingPainter");
    qmlRegisterType<AnimationGate>(uri, 1, 0, "AnimationGate");
    qmlRegisterType<WindowHandle>(uri, 1, 0, "WindowHandle");
    qmlRegisterType<AuthForm>(uri, 1, 0, "AuthForm");
    qmlRegisterType<LibraryFeed>(uri, 1, 0, "LibraryFeed");
    qmlRegisterType<CardWindowModel>(uri, 1, 0, "CardWindowModel");
    qmlRegisterType<RoundedImageItem>(uri, 1, 0, "RoundedImage");
    qmlRegisterSingletonType<ShadowImages>(
        uri, 1, 0, "ShadowImages",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new ShadowImages(); });
    qmlRegisterType<RoundedGradientItem>(uri, 1, 0, "RoundedGradient");
    // This text is the error QML reports when it tries to instantiate one of the types below.
    // Their properties, signals and enums stay usable from QML.
    const QString owned = QStringLiteral("provided by the application");
    qmlRegisterUncreatableType<Router>(uri, 1, 0, "Router", owned);
    qmlRegisterUncreatableType<ShellModel>(uri, 1, 0, "ShellModel", owned);
    qmlRegisterUncreatableType<NavItemsModel>(uri, 1, 0, "NavItemsModel", owned);
    qmlRegisterUncreatableType<ViewerState>(uri, 1, 0, "ViewerState", owned);
    qmlRegisterUncreatableType<SearchBarModel>(uri, 1, 0, "SearchBarModel", owned);
    qmlRegisterUncreatableType<UpdateBannerModel>(uri, 1, 0, "UpdateBannerModel", owned);
    qmlRegisterUncreatableType<AccountModel>(uri, 1, 0, "AccountModel", owned);
    qmlRegisterUncreatableType<DropImporter>(uri, 1, 0, "DropImporter", owned);
    qmlRegisterUncreatableType<LibraryViewModel>(uri, 1, 0, "LibraryViewModel", owned);
    qmlRegisterUncreatableType<ScreenshotListModel>(uri, 1, 0, "ScreenshotListModel", owned);
    qmlRegisterUncreatableType<SnackBarModel>(uri, 1, 0, "SnackBarModel", owned);
    qmlRegisterUncreatableType<CollectionsModel>(uri, 1, 0, "CollectionsModel", owned);
    qmlRegisterUncreatableType<CollectionListModel>(uri, 1, 0, "CollectionListModel", owned);
    qmlRegisterUncreatableType<CollectionDetail>(uri, 1, 0, "CollectionDetail", owned);
    qmlRegisterUncreatableType<SettingsModel>(uri, 1, 0, "SettingsModel", owned);
    qmlRegisterUncreatableType<FolderListModel>(uri, 1, 0, "FolderListModel", owned);
    // Qt Quick Controls pick up a style only if it is set before any QML that imports them is
    // loaded, so it is set here before the engine loads anything.
    QQuickStyle::setStyle(QStringLiteral("LorimekStyle"));
}

void QmlTypes::prepareEngine(QQmlEngine& engine)
{
    registerAll();
    // Lets this engine find QML modules kept under that resource directory.
    engine.addImportPath(QStringLiteral("qrc:/app/theme"));
    // The viewer decodes up to 100 megapixels (400 MB at four bytes a pixel); the toolkit's
    // default allocation limit refuses far smaller images.
    QImageReader::setAllocationLimit(512);
    engine.addImageProvider(QStringLiteral("thumbnail"), new ThumbnailImageProvider());
    engine.addImageProvider(QStringLiteral("screenshot"), new ScreenshotImageProvider());
    engine.addImageProvider(QStringLiteral("shadow"), new ShadowImageProvider());
}
