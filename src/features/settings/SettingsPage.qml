import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Lorimek
import "qrc:/widgets"

// The settings: where the library lives, the watched folders, pausing the indexing, what the
// visual memory does, what is never indexed, cloud sync (signed in), and the shortcuts. Every
// change is saved at once through the settings controller.
Item {
    id: page

    objectName: "SettingsPage"
    property int collectionId: -1
    readonly property real blockWidth: Math.min(760, flick.width - 80)

    Component.onCompleted: settingsModel.refreshFolders()

    Flickable {
        id: flick

        objectName: "settingsScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 32 + 32
        clip: true
        ScrollBar.vertical: ScrollBar { Accessible.name: "Settings" }

        Column {
            id: column
            x: 40
            y: 32
            width: page.blockWidth
            spacing: 16

            FadeIn {
                width: parent.width
                height: heading.implicitHeight
                delay: 0
                GradientText {
                    id: heading
                    objectName: "pageTitle"
                    text: "Settings"
                    style: Theme.largeHeadline
                }
            }

            FadeIn {
                width: parent.width
                height: banner.implicitHeight
                delay: 70
                SecurityBanner {
                    id: banner
                    objectName: "securityBanner"
                    width: parent.width
                }
            }

            FadeIn {
                width: parent.width
                height: folders.implicitHeight
                delay: 140
                SettingsSection {
                    id: folders
                    objectName: "watchedFoldersSection"
                    width: parent.width
                    icon: "folder"
                    title: "Watched folders"
                    description: "Lorimek automatically detects and indexes screenshots saved into these folders."

                    Repeater {
                        model: settingsModel.folders
                        delegate: FolderRow {
                            objectName: "folderRow:" + model.path
                            width: folders.width - 2 * folders.padding
                            path: model.path
                            missing: model.missing
                            onRemoveRequested: settingsModel.removeFolder(model.path)
                        }
                    }
                    Button {
                        objectName: "addFolderButton"
                        text: "Add folder"
                        icon.name: "add"
                        outlined: true
                        onClicked: folderDialog.open()
                    }
                    AppText {
                        width: parent.width
                        role: "smallBody"
                        font: Theme.body(12.5)
                        text: "Screenshots are detected and indexed automatically. New captures are added the instant they appear."
                        wrapMode: Text.WordWrap
                    }
                }
            }

            FadeIn {
                width: parent.width
                height: indexing.implicitHeight
                delay: 210
                SettingsSection {
                    id: indexing
                    objectName: "indexingSection"
                    width: parent.width
                    icon: settingsModel.indexingPaused ? "pause" : "sync"
                    title: "Indexing"
                    description: "Pause indexing while you need the computer for something else. New screenshots wait in the queue and are indexed as soon as you resume."

                    SettingSwitch {
                        objectName: "pauseIndexingSwitch"
                        text: "Pause indexing"
                        value: settingsModel.indexingPaused
                        onChangeRequested: (on) => settingsModel.setIndexingPaused(on)
                    }
                    AppText {
                        objectName: "indexingState"
                        width: parent.width
                        role: "smallBody"
                        font: Theme.body(12.5)
                        text: !settingsModel.indexingPaused ? "New screenshots are indexed as they arrive."
                              : settingsModel.waitingCount === 0 ? "Indexing is paused."
                              : settingsModel.waitingCount === 1 ? "Indexing is paused \u2014 1 screenshot is waiting."
                              : "Indexing is paused \u2014 " + settingsModel.waitingCount + " screenshots are waiting."
                        wrapMode: Text.WordWrap
                    }
                }
            }

            FadeIn {
                width: parent.width
                height: memory.implicitHeight
                delay: 280
                SettingsSection {
                    id: memory
                    objectName: "visualMemorySection"
                    width: parent.width
                    icon: "psychology"
                    title: "Visual memory"
                    description: "Lorimek reads every screenshot once and remembers it for you \u2014 text, topic, app context, and a short description. Search in plain English \u2014 no keywords or folders needed."

                    AppText {
                        width: parent.width
                        role: "mediumBody"
                        font: Theme.body(14)
                        text: "When you take a screenshot, Lorimek quietly builds a memory before you ever search. Results feel instant because the work is already done."
                        wrapMode: Text.WordWrap
                    }
                }
            }

            FadeIn {
                width: parent.width
                height: privacy.implicitHeight
                delay: 350
                SettingsSection {
                    id: privacy
                    objectName: "privacySection"
                    width: parent.width
                    icon: "shield"
                    title: "Privacy"
                    description: "You control what gets indexed."

                    SettingsTextField {
                        objectName: "excludePatterns"
                        width: parent.width
                        label: "Never index paths containing\u2026"
                        hint: "comma-separated, e.g. banking, private, wallet"
                        initialText: settingsModel.excludeText
                        onCommitted: (text) => settingsModel.commitExcludeText(text)
                    }
                    Row {
                        width: parent.width
                        spacing: 10
                        topPadding: 4
                        AppIcon {
                            width: 16
                            height: 16
                            name: "lock"
                            color: Theme.successGreen
                        }
                        AppText {
                            objectName: "privacyNote"
                            width: parent.width - 26
                            role: "smallBody"
                            font: Theme.body(12.5)
                            text: settingsModel.privacyNote
                            wrapMode: Text.WordWrap
                        }
                    }
                }
            }

            FadeIn {
                width: parent.width
                height: cloud.implicitHeight
                visible: settingsModel.signedIn
                delay: 420
                SettingsSection {
                    id: cloud
                    objectName: "cloudSyncSection"
                    width: parent.width
                    icon: "cloud"
                    title: "Cloud sync"
                    description: "Keep a copy of your library's details in your account."

                    SettingSwitch {
                        objectName: "cloudSyncSwitch"
                        text: "Sync screenshot details to your account"
                        value: settingsModel.cloudSyncEnabled
                        onChangeRequested: (on) => settingsModel.setCloudSyncEnabled(on)
                    }
                    SettingSwitch {
                        objectName: "syncImagesSwitch"
                        text: "Upload the images too"
                        enabled: settingsModel.cloudSyncEnabled
                        value: settingsModel.syncImagesToCloud
                        onChangeRequested: (on) => settingsModel.setSyncImagesToCloud(on)
                    }
                }
            }

            FadeIn {
                width: parent.width
                height: shortcuts.implicitHeight
                delay: settingsModel.signedIn ? 490 : 420
                SettingsSection {
                    id: shortcuts
                    objectName: "shortcutsSection"
                    width: parent.width
                    icon: "keyboard"
                    title: "Keyboard shortcuts"
                    description: "Fly through your library."

                    ShortcutRow { keys: "Ctrl  K"; label: "Focus search" }
                    ShortcutRow { keys: "Esc"; label: "Close preview / clear search" }
                    ShortcutRow { keys: "Ctrl  ,"; label: "Open settings" }
                }
            }
        }
    }

    FolderDialog {
        id: folderDialog
        objectName: "folderDialog"
        title: "Choose a folder to watch"
        parentWindow: page.Window.window
        onAccepted: settingsModel.addFolder(selectedFolder)
    }
}
