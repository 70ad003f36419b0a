/*
 * Keeps the viewer's open screenshot and the list it came from, derives every QML property from
 * whichever copy of the selection is current, and runs file actions on the open file. Until attach
 * is called the selection lives in m_selected; after that, reads and writes go through
 * SelectedScreenshotState, whose changed signal calls announce. announce emits selectedChanged,
 * plus opened when something is open. Desktop actions run as coroutines on a shared PlatformFiles
 * object and report back through notice and actionFinished.
 */
#include "app/viewer_state.h"

#include "app/screenshot_list_model.h"
#include "providers/library_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcViewer, "lorimek.app.viewer")

namespace {
// The message shown when an action finds the file missing.
const QString fileGone = QStringLiteral("The file is no longer there");
} // namespace

ViewerState::ViewerState(QObject* parent)
    : QObject(parent)
    , m_files(PlatformFiles::create())
    , m_writeText([](const QString& text) {
        // The clipboard pointer is checked, so without an application clipboard the text is
        // silently dropped.
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(text);
        }
    })
{
}

ViewerState::~ViewerState() = default;

void ViewerState::attach(SelectedScreenshotState& state)
{
    // Disconnects the earlier state first, so a second attach does not deliver changes from both
    // states.
    disconnect(m_stateConnection);
    m_state = &state;
    // Once attached, the state's value wins; the local copy is cleared. If the state object is
    // destroyed later, selected() falls back to this empty copy.
    m_selected.reset();
    m_stateConnection = connect(&state, &SelectedScreenshotState::changed, this,
                                [this](const std::optional<Screenshot>&) { announce(); });
    // Emitted because the selection may now differ, since it comes from the newly attached state.
    emit selectedChanged();
}

void ViewerState::setPlatformFiles(std::shared_ptr<PlatformFiles> files)
{
    m_files = std::move(files);
}

void ViewerState::setTextClipboard(std::function<void(const QString&)> write)
{
    m_writeText = std::move(write);
}

std::optional<Screenshot> ViewerState::selected() const
{
    // m_state is a QPointer, so a destroyed state switches reads back to m_selected.
    return m_state ? m_state->screenshot() : m_selected;
}

qint64 ViewerState::selectedId() const
{
    const auto shot = selected();
    // -1 means that nothing is open.
    return shot ? shot->id() : -1;
}

QVariantMap ViewerState::selectedVariant() const
{
    const auto shot = selected();
    if (!shot) {
        return {};
    }
    return {{QStringLiteral("id"), shot->id()},
            {QStringLiteral("path"), shot->path()},
            {QStringLiteral("title"), shot->title()}};
}

QUrl ViewerState::viewerImageUrl(const QString& path, const QString& version)
{
    // The full image uses the thumbnail address with its host changed to "screenshot". An empty
    // address from thumbnailUrl stays empty.
    QUrl url = ScreenshotListModel::thumbnailUrl(path, version);
    if (!url.isEmpty()) {
        url.setHost(QStringLiteral("screenshot"));
    }
    return url;
}

QUrl ViewerState::imageSource() const
{
    const auto shot = selected();
    return shot ? viewerImageUrl(shot->path(), shot->contentHash()) : QUrl();
}

QUrl ViewerState::thumbnailSource() const
{
    const auto shot = selected();
    return shot ? ScreenshotListModel::thumbnailUrl(shot->path(), shot->contentHash()) : QUrl();
}

int ViewerState::imageWidth() const
{
    const auto shot = selected();
    // The stored width is clamped to 0..1,000,000 before narrowing to int. For example, -5 gives
    // 0, and a corrupt huge value cannot overflow.
    return shot ? int(std::clamp<qint64>(shot->width(), 0, 1'000'000)) : 0;
}

int ViewerState::imageHeight() const
{
    const auto shot = selected();
    return shot ? int(std::clamp<qint64>(shot->height(), 0, 1'000'000)) : 0;
}

QString ViewerState::title() const
{
    const auto shot = selected();
    return shot ? ScreenshotListModel::accessibleName(*shot) : QString();
}

QString ViewerState::copyableText() const
{
    const auto shot = selected();
    return shot ? shot->ocrText().trimmed() : QString();
}

int ViewerState::position() const
{
    const auto shot = selected();
    if (!shot) {
        return -1;
    }
    // A linear search by id, so a list entry with otherwise different fields still matches.
    for (int i = 0; i < m_list.size(); ++i) {
        if (m_list.at(i).id() == shot->id()) {
            return i;
        }
    }
    return -1;
}

void ViewerState::open(QList<Screenshot> list, const Screenshot& screenshot)
{
    // The list is set before the selection, so position() is already correct when selectedChanged
    // fires.
    setList(std::move(list));
    setSelected(screenshot);
}

void ViewerState::setList(QList<Screenshot> list)
{
    m_list = std::move(list);
    emit listChanged();
}

void ViewerState::setSelected(std::optional<Screenshot> screenshot)
{
    if (m_state) {
        // Calling announce here as well would emit every signal twice.
        m_state->set(std::move(screenshot)); // announced through the state's signal
        return;
    }
    m_selected = std::move(screenshot);
    announce();
}

void ViewerState::announce()
{
    emit selectedChanged();
    // Closing emits only selectedChanged, never opened.
    if (const auto shot = selected()) {
        emit opened(shot->id());
    }
}

void ViewerState::openFrom(const QVariantList& list, int index)
{
    QList<Screenshot> shots;
    shots.reserve(list.size());
    // Missing keys give id 0 and empty strings, because QVariant converts an absent value to its
    // default.
    for (const QVariant& item : list) {
        const QVariantMap map = item.toMap();
        shots.append(Screenshot()
                         .withId(map.value(QStringLiteral("id")).toLongLong())
                         .withPath(map.value(QStringLiteral("path")).toString())
                         .withTitle(map.value(QStringLiteral("title")).toString())
                         .withOcrText(map.value(QStringLiteral("ocrText")).toString()));
    }
    // An out-of-range index returns before anything changes, so the old list and selection stay.
    if (index < 0 || index >= shots.size()) {
        return;
    }
    // The shot is copied before the list is moved into open().
    const Screenshot shot = shots.at(index);
    open(std::move(shots), shot);
}

void ViewerState::openCard(ScreenshotListModel* model, int row, int groupFirst, int groupSize)
{
    if (!model || row < 0 || row >= model->count()) {
        return;
    }
    const QList<Screenshot>& items = model->items();
    // groupFirst is clamped to 0..count. A negative groupSize takes the rest of the rows;
    // otherwise the size is capped at what remains. For example, with 10 items, first 8 and size
    // 5, rows 8 and 9 are used. A row outside the group gives position() -1.
    const int first = std::clamp(groupFirst, 0, int(items.size()));
    const int size =
        groupSize < 0 ? int(items.size()) - first : std::min(groupSize, int(items.size()) - first);
    const Screenshot shot = items.at(row);
    open(items.mid(first, size), shot);
}

bool ViewerState::stepViewer(int delta)
{
    const int at = position();
    if (at < 0) {
        return false;
    }
    // Widened to qsizetype so a large delta cannot overflow int. For example, position 3 with
    // delta -1 moves to 2.
    const qsizetype next = qsizetype(at) + delta;
    if (next < 0 || next >= m_list.size()) {
        return false;
    }
    setSelected(m_list.at(next));
    return true;
}

void ViewerState::closeViewer()
{
    if (!isOpen()) {
        return;
    }
    // Returns early when nothing is open, so closing an already closed viewer emits no signals.
    setSelected(std::nullopt);
}

void ViewerState::copyText()
{
    copyTextOf(copyableText());
}

void ViewerState::copyTextOf(const QString& text)
{
    // Text that is empty after trimming, or a missing clipboard writer, does nothing and shows no
    // notice.
    const QString copied = text.trimmed();
    if (copied.isEmpty() || !m_writeText) {
        return;
    }
    m_writeText(copied);
    emit notice(QStringLiteral("Text copied to clipboard"));
}

void ViewerState::copyImage()
{
    if (const auto shot = selected()) {
        // The returned task is not awaited; the outcome arrives later through notice and
        // actionFinished.
        run(Action::CopyImage, shot->path());
    }
}

void ViewerState::showInFolder()
{
    if (const auto shot = selected()) {
        run(Action::Reveal, shot->path());
    }
}

void ViewerState::showInFolderOf(const QString& path)
{
    if (!path.isEmpty()) {
        run(Action::Reveal, path);
    }
}

void ViewerState::openWithDefaultApp()
{
    if (const auto shot = selected()) {
        run(Action::Open, shot->path());
    }
}

QCoro::Task<void> ViewerState::run(Action action, QString path)
{
    // The object may be destroyed while the action is awaited, so the code after the wait goes
    // through this guarded pointer.
    QPointer<ViewerState> self(this);
    // The actions outlive a closed viewer; keep them alive for the wait.
    const std::shared_ptr<PlatformFiles> files = m_files;
    if (!files) {
        co_return;
    }
    FileActionResult result;
    switch (action) {
    case Action::CopyImage:
        result = co_await files->copyImage(path);
        break;
    case Action::Reveal:
        result = co_await files->revealInExplorer(path);
        break;
    case Action::Open:
        result = co_await files->open(path);
        break;
    }
    // If the viewer was destroyed during the wait, no signals are sent.
    if (!self) {
        co_return;
    }
    switch (result.kind) {
    case FileActionResult::Kind::Done:
        if (action == Action::CopyImage) {
            // Only copying reports success; revealing and opening succeed silently.
            emit self->notice(QStringLiteral("Screenshot copied to clipboard"));
        }
        break;
    case FileActionResult::Kind::FileMissing:
        emit self->notice(fileGone);
        break;
    case FileActionResult::Kind::Unreadable:
        emit self->notice(QStringLiteral("The image could not be copied"));
        break;
    case FileActionResult::Kind::StartFailed:
    case FileActionResult::Kind::NotAllowed:
        // A failure to start and a refusal are only logged; the user sees no notice.
        qCWarning(lcViewer) << "desktop action failed:" << result.detail;
        break;
    }
    // Reached for every result kind, whatever the outcome.
    emit self->actionFinished();
}
