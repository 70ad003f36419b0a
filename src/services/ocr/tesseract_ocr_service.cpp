/*
 * Shares a bounded pool of helper processes among concurrent recognize() coroutines. Each call
 * awaits a TurnAwaiter, which takes an idle helper, creates one while fewer than the maximum
 * exist, or parks the caller at the back of m_waiting. When a request ends, _release passes the
 * helper straight to the first parked caller or puts it back on the idle list. Parked callers are
 * always resumed through the event loop, and a QPointer lets each coroutine notice that the
 * service was destroyed while it waited.
 */
#include "services/ocr/tesseract_ocr_service.h"

#include "services/ocr/ocr_helper_process.h"
#include "services/ocr/recognition_time_limit.h"
#include "services/ocr/resume_later.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <coroutine>
#include <utility>

namespace {

Result<QString> failure(const QString& reason)
{
    return Result<QString>::failure(ErrorKind::External, reason);
}

} // namespace

// Waits until a helper is free; helpers are handed on in the order callers arrived.
struct TesseractOcrService::TurnAwaiter {
    explicit TurnAwaiter(TesseractOcrService* owner)
        : service(owner)
    {
    }

    TesseractOcrService* service;
    // Set by await_ready or by _release before the caller resumes; still null after resuming means
    // the service went away.
    OcrHelperProcess* granted = nullptr;
    std::coroutine_handle<> waiting;

    bool await_ready()
    {
        auto& idle = service->m_idle;
        if (!idle.empty()) {
            // The most recently released helper is reused first.
            granted = idle.back();
            idle.pop_back();
        } else if (int(service->m_helpers.size()) < service->m_maxHelpers) {
            // Helpers are created lazily, one per turn that finds none idle, up to m_maxHelpers;
            // the process itself starts on its first request.
            service->m_helpers.push_back(std::make_unique<OcrHelperProcess>(service->m_helperPath));
            granted = service->m_helpers.back().get();
        }
        return granted != nullptr;
    }
    void await_suspend(std::coroutine_handle<> caller)
    {
        // The awaiter lives in the suspended caller's frame, so the pointer queued here stays
        // valid until that caller resumes.
        waiting = caller;
        service->m_waiting.push_back(this);
    }
    OcrHelperProcess* await_resume() const noexcept { return granted; }
};

// Any count of zero or below falls back to one helper per core.
TesseractOcrService::TesseractOcrService(QString helperPath, std::chrono::milliseconds timeout,
                                         int helpers, QObject* parent)
    : QObject(parent)
    , m_helperPath(helperPath.isEmpty() ? defaultHelperPath() : std::move(helperPath))
    , m_timeout(timeout)
    , m_maxHelpers(helpers > 0 ? helpers : defaultHelperCount())
{
}

TesseractOcrService::~TesseractOcrService()
{
    // Callers still in line learn that no helper is coming once they resume.
    for (TurnAwaiter* waiter : std::exchange(m_waiting, {})) {
        waiter->granted = nullptr;
        // Resumed only after this destructor has returned, so recognize() finds its QPointer null
        // and fails the image.
        resumeLater(waiter->waiting);
    }
}

QString TesseractOcrService::defaultHelperPath()
{
    // An empty variable counts as unset.
    const QString overridden = qEnvironmentVariable("LORIMEK_OCR_HELPER");
    if (!overridden.isEmpty()) {
        return overridden;
    }
    return QDir(QCoreApplication::applicationDirPath()).filePath("lorimek-ocr");
}

int TesseractOcrService::defaultHelperCount()
{
    return std::max(1, QThread::idealThreadCount());
}

qint64 TesseractOcrService::helperProcessId() const
{
    for (const auto& helper : m_helpers) {
        if (const qint64 id = helper->processId()) {
            return id;
        }
    }
    return 0;
}

int TesseractOcrService::runningHelpers() const
{
    return int(std::count_if(m_helpers.cbegin(), m_helpers.cend(),
                             [](const auto& helper) { return helper->processId() != 0; }));
}

QCoro::Task<Result<QString>> TesseractOcrService::recognize(QString imagePath)
{
    const QFileInfo file(imagePath);
    if (imagePath.isEmpty() || !file.exists()) {
        co_return QString();
    }
    // A pipe or a device would block the helper, or never end.
    if (!file.isFile()) {
        co_return failure(QStringLiteral("not a regular file"));
    }
    // Taken before the first suspension so that each later step can tell whether the service
    // outlived the wait.
    const QPointer<TesseractOcrService> self(this);
    const std::chrono::milliseconds limit = RecognitionTimeLimit::forImage(m_timeout, imagePath);
    TurnAwaiter turn(this);
    OcrHelperProcess* const helper = co_await turn;
    if (!self || !helper) {
        co_return failure(QStringLiteral("text recognition was stopped"));
    }
    const Result<QString> text = co_await helper->request(imagePath, limit);
    // Without the service the helper's owner is gone, so it is not handed back, but the request's
    // result is still returned.
    if (self) {
        _release(helper);
    }
    co_return text;
}

void TesseractOcrService::_release(OcrHelperProcess* helper)
{
    // Nobody waiting: the next await_ready takes the helper from the idle list without suspending.
    if (m_waiting.empty()) {
        m_idle.push_back(helper);
        return;
    }
    // Handed over at once, so no newcomer slips in before the next caller resumes.
    TurnAwaiter* next = m_waiting.front();
    m_waiting.pop_front();
    next->granted = helper;
    resumeLater(next->waiting);
}
