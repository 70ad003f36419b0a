#include "services/ocr/tesseract_ocr_service.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <utility>

namespace {

constexpr qsizetype kMaxAnswerBytes = 64 * 1024 * 1024;
constexpr int kMaxHeaderDigits = 10;
constexpr int kStartTimeoutMs = 10'000;

} // namespace

// Waits until the helper is free; the helper is handed on in the order callers arrived.
struct TesseractOcrService::TurnAwaiter {
    TesseractOcrService* service;
    bool await_ready() const noexcept { return !service->m_busy; }
    void await_suspend(std::coroutine_handle<> waiting) { service->m_waiting.push_back(waiting); }
    void await_resume() const noexcept { service->m_busy = true; }
};

// Sleeps until the helper writes, ends, or `timeout` passes.
struct TesseractOcrService::WakeAwaiter {
    TesseractOcrService* service;
    std::chrono::milliseconds timeout;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> sleeping)
    {
        service->m_sleeping = sleeping;
        service->m_wakeTimer.start(timeout);
    }
    void await_resume() const noexcept {}
};

TesseractOcrService::TesseractOcrService(QString helperPath, std::chrono::milliseconds timeout,
                                         QObject* parent)
    : QObject(parent)
    , m_helperPath(helperPath.isEmpty() ? defaultHelperPath() : std::move(helperPath))
    , m_timeout(timeout)
{
    m_wakeTimer.setSingleShot(true);
    connect(&m_wakeTimer, &QTimer::timeout, this, &TesseractOcrService::_wake);
}

TesseractOcrService::~TesseractOcrService()
{
    m_wakeTimer.stop();
    if (m_helper) {
        m_helper->disconnect(this);
        m_helper->kill();
        m_helper->waitForFinished(1000);
    }
}

QString TesseractOcrService::defaultHelperPath()
{
    const QString overridden = qEnvironmentVariable("LORIMEK_OCR_HELPER");
    if (!overridden.isEmpty())
        return overridden;
    return QDir(QCoreApplication::applicationDirPath()).filePath("lorimek-ocr");
}

qint64 TesseractOcrService::helperProcessId() const
{
    return m_helper && m_helper->state() == QProcess::Running ? m_helper->processId() : 0;
}

QCoro::Task<QString> TesseractOcrService::recognize(QString imagePath)
{
    try {
        if (imagePath.isEmpty() || !QFileInfo::exists(imagePath))
            co_return QString();
        co_await TurnAwaiter{this};
        QString text;
        try {
            text = co_await _recognizeNow(imagePath);
        } catch (...) {
            text.clear();
        }
        _release();
        co_return text;
    } catch (...) {
        co_return QString();
    }
}

QCoro::Task<QString> TesseractOcrService::_recognizeNow(QString imagePath)
{
    const QDeadlineTimer deadline(m_timeout);
    if (!_ensureHelper())
        co_return QString();

    m_buffer.clear();
    const QByteArray path = QFile::encodeName(imagePath);
    m_helper->write(QByteArray::number(path.size()) + '\n' + path);

    for (;;) {
        m_buffer += m_helper->readAllStandardOutput();
        bool broken = false;
        if (const std::optional<QByteArray> answer = _takeAnswer(broken))
            co_return QString::fromUtf8(*answer).trimmed();
        // A helper that died, talks nonsense or takes too long over this image is replaced on
        // the next request.
        if (broken || m_helper->state() != QProcess::Running || deadline.hasExpired()) {
            _discardHelper();
            co_return QString();
        }
        co_await WakeAwaiter{
            this, std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime()))};
    }
}

std::optional<QByteArray> TesseractOcrService::_takeAnswer(bool& broken)
{
    broken = false;
    const qsizetype newline = m_buffer.indexOf('\n');
    if (newline < 0) {
        broken = m_buffer.size() > kMaxHeaderDigits;
        return std::nullopt;
    }
    const QByteArray header = m_buffer.left(newline);
    bool digitsOnly = !header.isEmpty() && header.size() <= kMaxHeaderDigits;
    for (const char c : header)
        digitsOnly = digitsOnly && c >= '0' && c <= '9';
    const qint64 length = digitsOnly ? header.toLongLong() : -1;
    if (length < 0 || length > kMaxAnswerBytes) {
        broken = true;
        return std::nullopt;
    }
    if (m_buffer.size() - newline - 1 < length)
        return std::nullopt;
    QByteArray answer = m_buffer.mid(newline + 1, length);
    m_buffer.remove(0, newline + 1 + length);
    return answer;
}

bool TesseractOcrService::_ensureHelper()
{
    if (m_helper && m_helper->state() == QProcess::Running)
        return true;
    _discardHelper();

    auto helper = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // OpenMP reads this once at start-up; with its default Tesseract runs several times slower.
    environment.insert("OMP_THREAD_LIMIT", "1");
    helper->setProcessEnvironment(environment);
    helper->setStandardErrorFile(QProcess::nullDevice());
    helper->setProgram(m_helperPath);
    connect(helper.get(), &QProcess::readyReadStandardOutput, this, &TesseractOcrService::_wake);
    connect(helper.get(), &QProcess::finished, this, &TesseractOcrService::_wake);
    connect(helper.get(), &QProcess::errorOccurred, this, &TesseractOcrService::_wake);
    m_helper = std::move(helper);
    m_helper->start(QIODevice::ReadWrite);
    // Starting takes milliseconds, and fails at once when the helper is missing.
    if (!m_helper->waitForStarted(kStartTimeoutMs)) {
        _discardHelper();
        return false;
    }
    return true;
}

void TesseractOcrService::_discardHelper()
{
    m_buffer.clear();
    if (!m_helper)
        return;
    QProcess* helper = m_helper.release();
    helper->disconnect(this);
    if (helper->state() == QProcess::NotRunning) {
        helper->deleteLater();
        return;
    }
    helper->kill();
    // Possibly inside one of its own signals: delete it once it has ended.
    connect(helper, &QProcess::finished, helper, &QObject::deleteLater);
}

void TesseractOcrService::_release()
{
    m_busy = false;
    if (m_waiting.empty())
        return;
    const std::coroutine_handle<> next = m_waiting.front();
    m_waiting.pop_front();
    // Handed over at once, so no newcomer slips in before the next caller resumes.
    m_busy = true;
    QMetaObject::invokeMethod(
        this, [next] { next.resume(); }, Qt::QueuedConnection);
}

void TesseractOcrService::_wake()
{
    m_wakeTimer.stop();
    if (!m_sleeping)
        return;
    const std::coroutine_handle<> sleeping = std::exchange(m_sleeping, {});
    QMetaObject::invokeMethod(
        this, [sleeping] { sleeping.resume(); }, Qt::QueuedConnection);
}
