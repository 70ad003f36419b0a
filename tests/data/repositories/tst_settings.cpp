/*
 * Tests settings handling: JSON decoding and encoding of AppSettings, loading and saving through
 * SettingsRepository with QSettings and a credential store, updates through SettingsController,
 * and the per-platform lookup of default screenshot folders. Each repository test writes its own
 * INI file inside one shared temporary folder. Two local credential store subclasses stand in for
 * a store that refuses writes and for one that counts reads. The tests expect secrets to leave the
 * JSON document and live only in the credential store. At start the document is read alone, and
 * withStoredKeys merges the keys in later.
 */
#include "data/models/app_settings.h"
#include "data/repositories/settings_repository.h"
#include "platform/credential_store.h"
#include "providers/settings_controller.h"

#include <QCoroTask>
#include <QDir>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A credential store that refuses every write, as a locked or absent keyring does.
class RefusingStore : public InMemoryCredentialStore {
public:
    // Completes with false for every write and stores nothing; the repository is expected to
    // report this as ErrorKind::CredentialStore.
    QCoro::Task<bool> write(QString, QString) override { co_return false; }
};

// Counts how often the store is asked for a secret.
class CountingStore : public InMemoryCredentialStore {
public:
    int reads = 0;
    // Counts each call, then returns whatever the in-memory base holds for the key, so a test can
    // prove that no read happened.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++reads;
        co_return value(key);
    }
};
} // namespace

// One temporary folder serves every test function; HOME points into it, so creating default
// folders never touches the real profile.
class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Distinct file names keep test functions from seeing each other's saved documents in the
    // shared folder.
    std::unique_ptr<QSettings> preferences(const QString& name = QStringLiteral("prefs.ini"))
    {
        return std::make_unique<QSettings>(m_dir.filePath(name), QSettings::IniFormat);
    }

private slots:
    void initTestCase()
    {
        // Default folders are created under HOME: keep them inside the test's own folder.
        qputenv("HOME", m_dir.filePath("home").toUtf8());
        // Both variables point into the same tree, so any default folder derived from either one
        // lands inside the temporary folder.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath("home/.config").toUtf8());
    }

    // A malformed field makes the whole document fall back to AppSettings() rather than apply in
    // part: a string where a list belongs, a list holding a number, or a boolean written as a
    // string. Missing or null fields take their defaults one by one while valid fields still
    // apply, and unknown keys such as x are ignored.
    void decode_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<bool>("aiEnabled");
        QTest::addColumn<QStringList>("excludePatterns");

        QTest::newRow("not json") << "{oops" << true << true << QStringList();
        QTest::newRow("not an object") << "[1,2]" << true << true << QStringList();
        QTest::newRow("scalar") << "true" << true << true << QStringList();
        QTest::newRow("folders as a string")
            << R"({"watchedFolders":"C:\\shots","aiEnabled":false})" << true << true
            << QStringList();
        QTest::newRow("list with a number") << R"({"excludePatterns":["tmp",3],"aiEnabled":false})"
                                            << true << true << QStringList();
        QTest::newRow("bool as string")
            << R"({"aiEnabled":"false"})" << true << true << QStringList();
        QTest::newRow("missing aiEnabled")
            << R"({"excludePatterns":["tmp"]})" << false << true << QStringList{"tmp"};
        QTest::newRow("nulls take defaults") << R"({"aiEnabled":null,"excludePatterns":null,"x":1})"
                                             << true << true << QStringList();
        QTest::newRow("values") << R"({"aiEnabled":false,"excludePatterns":["a","b"]})" << false
                                << false << QStringList{"a", "b"};
    }

    void decode()
    {
        QFETCH(QString, document);
        QFETCH(bool, isDefault);
        QFETCH(bool, aiEnabled);
        QFETCH(QStringList, excludePatterns);
        const AppSettings settings = AppSettings::decode(document);
        // Comparing with a default-constructed value shows whether decoding fell back completely,
        // apart from the two fields checked next.
        QCOMPARE(settings == AppSettings(), isDefault);
        QCOMPARE(settings.aiEnabled(), aiEnabled);
        QCOMPARE(settings.excludePatterns(), excludePatterns);
    }

    void encodeKeepsFieldOrderAndNoSecrets()
    {
        // The arguments are positional, and the expected text below shows their order; the two key
        // arguments are the third and the eighth.
        const AppSettings settings({"/a"}, false, "sk-secret", true, {"tmp"}, true,
                                   "https://x.supabase.co", "anon-secret", true);
        const QString text = settings.encode();
        // Exact text comparison pins the field order and requires both keys to be written as empty
        // strings.
        QCOMPARE(text, QString(R"({"watchedFolders":["/a"],"aiEnabled":false,)"
                               R"("anthropicApiKey":"","indexingPaused":true,)"
                               R"("excludePatterns":["tmp"],"cloudSyncEnabled":true,)"
                               R"("supabaseUrl":"https://x.supabase.co","supabaseAnonKey":"",)"
                               R"("syncImagesToCloud":true})"));
        const AppSettings back = AppSettings::decode(text);
        // A round trip restores every field except the keys, so withKeys blanks them on the
        // original before comparing.
        QCOMPARE(back, settings.withKeys(QString(), QString()));
    }

    void copyWithReplacesOnlyItsFields()
    {
        const AppSettings base({"/a"}, false, "k", false, {"x"}, true, "u", "s", true);
        // The results show the first two arguments replacing the watched folders and the paused
        // flag, while fields that are not passed keep the base's values.
        const AppSettings copy = base.copyWith(QStringList{"/b"}, true);
        QCOMPARE(copy.watchedFolders(), QStringList{"/b"});
        QVERIFY(copy.indexingPaused());
        QCOMPARE(copy.excludePatterns(), QStringList{"x"});
        QCOMPARE(copy.anthropicApiKey(), QString("k"));
        QVERIFY(copy.cloudSyncEnabled());
    }

    void loadFillsDefaultsWithoutWriting()
    {
        auto prefs = preferences(QStringLiteral("load.ini"));
        // An empty watchedFolders list is stored to show that load substitutes the platform
        // defaults for it.
        prefs->setValue(SettingsRepository::settingsKey,
                        R"({"watchedFolders":[],"indexingPaused":true})");
        prefs->sync();
        CountingStore store;
        SettingsRepository repository(*prefs, store);
        const AppSettings loaded = repository.load();
        // Start-up reads the document alone: it never waits for the credential store.
        QCOMPARE(store.reads, 0);
        QVERIFY(loaded.indexingPaused());
        QCOMPARE(loaded.watchedFolders(), SettingsRepository::defaultScreenshotFolders());
        // The stored text must be unchanged, proving load does not write the defaults back.
        QCOMPARE(prefs->value(SettingsRepository::settingsKey).toString(),
                 QString(R"({"watchedFolders":[],"indexingPaused":true})"));
    }

    void secretsMoveToTheCredentialStore()
    {
        auto prefs = preferences(QStringLiteral("secrets.ini"));
        prefs->setValue(SettingsRepository::settingsKey,
                        R"({"watchedFolders":["/w"],"anthropicApiKey":"sk-old"})");
        InMemoryCredentialStore store;
        SettingsRepository repository(*prefs, store);
        // The store is empty here, so the key comes from the legacy value still held in the
        // document.
        AppSettings loaded = QCoro::waitFor(repository.withStoredKeys(repository.load()));
        QCOMPARE(loaded.anthropicApiKey(), QString("sk-old"));
        // Saving moves the key: it appears in the store under anthropicKeyEntry and disappears
        // from the document.
        QVERIFY(QCoro::waitFor(repository.save(loaded)).ok());
        QCOMPARE(store.value(SettingsRepository::anthropicKeyEntry),
                 std::optional<QString>("sk-old"));
        QVERIFY(!prefs->value(SettingsRepository::settingsKey).toString().contains("sk-old"));
        // The store's value wins over a stale one in a document.
        store.insert(SettingsRepository::anthropicKeyEntry, "sk-new");
        QCOMPARE(QCoro::waitFor(repository.withStoredKeys(repository.load())).anthropicApiKey(),
                 QString("sk-new"));

        // A second repository works over the same preferences but with a refusing store. The save
        // fails with CredentialStore, and the document, already free of the key, does not regain
        // it.
        RefusingStore refusing;
        SettingsRepository strict(*prefs, refusing);
        QCOMPARE(QCoro::waitFor(strict.save(loaded)).errorKind(), ErrorKind::CredentialStore);
        QVERIFY(!prefs->value(SettingsRepository::settingsKey).toString().contains("sk-old"));
    }

    void firstSaveKeepsTheStoredKeys()
    {
        auto prefs = preferences(QStringLiteral("keys.ini"));
        prefs->setValue(SettingsRepository::settingsKey, R"({"watchedFolders":["/w"]})");
        InMemoryCredentialStore store;
        store.insert(SettingsRepository::anthropicKeyEntry, "sk-stored");
        SettingsRepository repository(*prefs, store);
        SettingsController controller(repository);

        // The keys were not read at start; the first save reads them first, not over them.
        const Status saved = QCoro::waitFor(controller.update([](const AppSettings& s) {
            return s.copyWith(std::nullopt, std::nullopt, QStringList{"tmp"});
        }));
        QVERIFY(saved.ok());
        // The stored key survives even though the controller held no key when the update began,
        // and the controller ends up holding it too.
        QCOMPARE(store.value(SettingsRepository::anthropicKeyEntry),
                 std::optional<QString>("sk-stored"));
        QCOMPARE(controller.settings().anthropicApiKey(), QString("sk-stored"));
    }

    void updateNotifiesBeforeSavingAndKeepsStateOnFailure()
    {
        auto prefs = preferences(QStringLiteral("update.ini"));
        prefs->setValue(SettingsRepository::settingsKey, R"({"watchedFolders":["/w"]})");
        RefusingStore store;
        SettingsRepository repository(*prefs, store);
        SettingsController controller(repository);
        QString storedWhenNotified;
        const auto connection =
            connect(&controller, &SettingsController::settingsChanged, this,
                    [&](const AppSettings& previous, const AppSettings& current) {
                        // The signal carries the settings from before the change and from after
                        // it.
                        QCOMPARE(previous.excludePatterns(), QStringList());
                        QCOMPARE(current.excludePatterns(), QStringList{"tmp"});
                        // Captures the saved document at the moment of notification; the checks
                        // below show the signal fires before the save writes.
                        storedWhenNotified =
                            prefs->value(SettingsRepository::settingsKey).toString();
                    });
        const Status ok = QCoro::waitFor(controller.update([](const AppSettings& s) {
            return s.copyWith(std::nullopt, std::nullopt, QStringList{"tmp"});
        }));
        // The refusing store does not make this save fail, because the update leaves both keys
        // empty.
        QVERIFY(ok.ok());
        QVERIFY(!storedWhenNotified.contains("tmp"));
        QVERIFY(prefs->value(SettingsRepository::settingsKey).toString().contains("tmp"));
        disconnect(connection);

        const Status failed = QCoro::waitFor(
            controller.update([](const AppSettings& s) { return s.withKeys("sk", QString()); }));
        QVERIFY(!failed.ok());
        // The failed save does not roll back the in-memory settings, so the controller keeps the
        // new key.
        QCOMPARE(controller.settings().anthropicApiKey(), QString("sk"));
    }

    // Each variable is written as name=relative path, and every path is resolved under a fresh
    // temporary root. The rows show three things: OneDrive variables sharing one path give a
    // single entry, localised names under OneDrive are found, and the result follows lookup order
    // rather than the order of existing. With no USERPROFILE, nothing is returned.
    void windowsFolders_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("variables"); // name=relative base
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("screenshots and snipping tool")
            << QStringList{"u/Pictures/Screenshots",
                           "l/Packages/Microsoft.ScreenSketch_8wekyb3d8bbwe/LocalState"}
            << QStringList{"USERPROFILE=u", "LOCALAPPDATA=l"}
            << QStringList{"u/Pictures/Screenshots",
                           "l/Packages/Microsoft.ScreenSketch_8wekyb3d8bbwe/LocalState"};
        QTest::newRow("both onedrives at one place")
            << QStringList{"o/Pictures/Screenshots"}
            << QStringList{"USERPROFILE=u", "OneDrive=o", "OneDriveCommercial=o"}
            << QStringList{"o/Pictures/Screenshots"};
        QTest::newRow("japanese names and captures")
            << QStringList{"o/画像/スクリーンショット", "u/Videos/Captures"}
            << QStringList{"USERPROFILE=u", "OneDrive=o"}
            << QStringList{"u/Videos/Captures", "o/画像/スクリーンショット"};
        // When no candidate exists, Pictures/Screenshots under the profile is created and
        // returned.
        QTest::newRow("nothing exists: created") << QStringList{} << QStringList{"USERPROFILE=u"}
                                                 << QStringList{"u/Pictures/Screenshots"};
        QTest::newRow("no profile") << QStringList{} << QStringList{"OneDrive=o"} << QStringList{};
    }

    void windowsFolders()
    {
        QFETCH(QStringList, existing);
        QFETCH(QStringList, variables);
        QFETCH(QStringList, expected);
        QTemporaryDir root;
        for (const QString& folder : existing) {
            QVERIFY(QDir(root.path()).mkpath(folder));
        }
        QHash<QString, QString> environment;
        for (const QString& variable : variables) {
            // With no end index, section keeps everything after the first '=', so a value could
            // itself contain '='.
            environment.insert(variable.section('=', 0, 0),
                               root.filePath(variable.section('=', 1)));
        }
        QStringList absolute;
        for (const QString& folder : expected) {
            absolute << root.filePath(folder);
        }
        // Passing '/' as the separator lets the Windows path joining run and compare on any
        // platform.
        QCOMPARE(SettingsRepository::windowsDefaultScreenshotFolders(environment, '/'), absolute);
        // Each returned folder must exist afterwards, including folders the call created itself.
        for (const QString& folder : absolute) {
            QVERIFY(QFileInfo(folder).isDir());
        }
    }

    void windowsFallsBackToPicturesWhenCreationFails()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("u/Pictures"));
        // A plain file at the Screenshots path makes creating that folder fail, so the lookup
        // falls back to Pictures itself.
        QFile blocker(root.filePath("u/Pictures/Screenshots"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(SettingsRepository::windowsDefaultScreenshotFolders(
                     {{"USERPROFILE", root.filePath("u")}}, '/'),
                 QStringList{root.filePath("u/Pictures")});
    }

    void linuxFolders()
    {
        QTemporaryDir root;
        const QString home = root.filePath("home");
        const QString xdg = root.filePath("home/Bilder");
        // The home Pictures/Screenshots path is listed in both checks; the XDG Screenshots folder
        // comes first, and only once it exists.
        QCOMPARE(SettingsRepository::linuxDefaultScreenshotFolders(xdg, home),
                 QStringList{home + "/Pictures/Screenshots"});
        QVERIFY(QDir(xdg).mkpath("Screenshots"));
        QCOMPARE(SettingsRepository::linuxDefaultScreenshotFolders(xdg, home),
                 QStringList({xdg + "/Screenshots", home + "/Pictures/Screenshots"}));
        // With neither path known, the result is empty.
        QCOMPARE(SettingsRepository::linuxDefaultScreenshotFolders(QString(), QString()),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
