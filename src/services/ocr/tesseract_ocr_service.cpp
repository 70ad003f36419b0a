#include "services/ocr/tesseract_ocr_service.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcessEnvironment>

#include <QCoroProcess>
#include <QCoroSignal>

namespace {

constexpr qsizetype kMaxAnswerBytes = 64 * 1024 * 1024;
constexpr int kMaxHeaderDigits = 10;

} // namespace

TesseractOcrService::TesseractOcrService(QString helperPath, std::chrono::milliseconds timeout,
                                         QObject* parent)
    : QObject(parent)
    , m_helperPath(helperPath.isEmpty() ? defaultHelperPath() : std::move(helperPath))
    , m_timeout(timeout) {}

TesseractOcrService::~TesseractOcrService() {
    if (m_helper) {
        m_helper->disconnect(this);
        m_helper->kill();
        m_helper->waitForFinished(1000);
    }
}

QString TesseractOcrService::defaultHelperPath() {
    const QString overridden = qEnvironmentVariable("LORIMEK_OCR_HELPER");
    if (!overridden.isEmpty())
        return overridden;
    return QDir(QCoreApplication::applicationDirPath()).filePath("lorimek-ocr");
}

qint64 TesseractOcrService::helperProcessId() const {
    return m_helper && m_helper->state() == QProcess::Running ? m_helper->processId() : 0;
}

QCoro::Task<QString> TesseractOcrService::recognize(QString imagePath) {
    try {
        if (imagePath.isEmpty() || !QFileInfo::exists(imagePath))
            co_return QString();
        QPointer<TesseractOcrService> self(this);
        // One request at a time; the others wait their turn.
        while (m_busy) {
            co_await qCoro(this, &TesseractOcrService::_released);
            if (!self)
                co_return QString();
        }
        m_busy = true;
        QString text;
        try {
            text = co_await _recognizeNow(imagePath);
        } catch (...) {
            text.clear();
        }
        if (!self)
            co_return QString();
        m_busy = false;
        emit _released();
        co_return text;
    } catch (...) {
        co_return QString();
    }
}

QCoro::Task<QString> TesseractOcrService::_recognizeNow(QString imagePath) {
    QPointer<TesseractOcrService> self(this);
    const QDeadlineTimer deadline(m_timeout);
    if (!co_await _ensureHelper() || !self)
        co_return QString();

    m_buffer.clear();
    const QByteArray path = QFile::encodeName(imagePath);
    m_helper->write(QByteArray::number(path.size()) + '\n' + path);

    for (;;) {
        if (!self)
            co_return QString();
        if (m_helper)
            m_buffer += m_helper->readAllStandardOutput();
        bool broken = false;
        if (const std::optional<QByteArray> answer = _takeAnswer(broken))
            co_return QString::fromUtf8(*answer).trimmed();
        // A helper that died or talks nonsense is replaced on the next request; so is one that
        // takes too long over this image.
        if (broken || !m_helper || m_helper->state() != QProcess::Running ||
            deadline.hasExpired()) {
            _discardHelper();
            co_return QString();
        }
        const auto remaining =
            std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime()));
        co_await qCoro(this, &TesseractOcrService::_progress, remaining);
    }
}

std::optional<QByteArray> TesseractOcrService::_takeAnswer(bool& broken) {
    broken = false;
    const qsizetype newline = m_buffer.indexOf('\n');
    if (newline < 0) {
        broken = m_buffer.size() > kMaxHeaderDigits;
        return std::nullopt;
    }
    bool ok = false;
    const qint64 length = m_buffer.left(newline).toLongLong(&ok);
    if (!ok || newline == 0 || newline > kMaxHeaderDigits || length < 0 ||
        length > kMaxAnswerBytes) {
        broken = true;
        return std::nullopt;
    }
    if (m_buffer.size() - newline - 1 < length)
        return std::nullopt;
    QByteArray answer = m_buffer.mid(newline + 1, length);
    m_buffer.remove(0, newline + 1 + length);
    return answer;
}

QCoro::Task<bool> TesseractOcrService::_ensureHelper() {
    if (m_helper && m_helper->state() == QProcess::Running)
        co_return true;
    _discardHelper();

    auto helper = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // OpenMP reads this once at start-up; with its default Tesseract runs several times slower.
    environment.insert("OMP_THREAD_LIMIT", "1");
    helper->setProcessEnvironment(environment);
    helper->setStandardErrorFile(QProcess::nullDevice());
    helper->setProgram(m_helperPath);
    connect(helper.get(), &QProcess::readyReadStandardOutput, this,
            &TesseractOcrService::_progress);
    connect(helper.get(), &QProcess::finished, this, &TesseractOcrService::_progress);
    connect(helper.get(), &QProcess::errorOccurred, this, &TesseractOcrService::_progress);
    m_helper = std::move(helper);
    QPointer<QProcess> started = m_helper.get();
    const bool ok = co_await qCoro(*m_helper).start(QIODevice::ReadWrite, m_timeout);
    if (!started || started != m_helper.get())
        co_return false;
    if (!ok) {
        _discardHelper();
        co_return false;
    }
    co_return true;
}

void TesseractOcrService::_discardHelper() {
    m_buffer.clear();
    if (!m_helper)
        return;
    QProcess* helper = m_helper.release();
    helper->disconnect(this);
    if (helper->state() != QProcess::NotRunning)
        helper->kill();
    // Possibly inside one of its own signals: delete it once control is back in the loop.
    connect(helper, &QProcess::finished, helper, &QObject::deleteLater);
    if (helper->state() == QProcess::NotRunning)
        helper->deleteLater();
}
