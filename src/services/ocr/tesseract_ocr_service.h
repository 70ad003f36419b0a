#pragma once

#include "services/ocr/ocr_service.h"

#include <QObject>
#include <QProcess>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// Recognition with Tesseract in the helper process lorimek-ocr, started on first use and kept
// running with the model loaded. One image at a time; callers queue. A request that passes the
// time limit, or a helper that dies, costs that image its text and the helper is started afresh.
class TesseractOcrService final : public QObject, public OcrService {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{30'000};

    // An empty `helperPath` means defaultHelperPath().
    explicit TesseractOcrService(QString helperPath = {},
                                 std::chrono::milliseconds timeout = kDefaultTimeout,
                                 QObject* parent = nullptr);
    ~TesseractOcrService() override;

    QCoro::Task<QString> recognize(QString imagePath) override;

    // $LORIMEK_OCR_HELPER when set, otherwise lorimek-ocr next to the running executable.
    static QString defaultHelperPath();

    // Process id of the running helper, 0 when none runs.
    qint64 helperProcessId() const;

signals:
    // Internal: the helper wrote output or changed state; the service became free.
    void _progress();
    void _released();

private:
    QCoro::Task<QString> _recognizeNow(QString imagePath);
    QCoro::Task<bool> _ensureHelper();
    void _discardHelper();
    // Takes one complete answer off the buffer; `broken` when the bytes make no sense.
    std::optional<QByteArray> _takeAnswer(bool& broken);

    QString m_helperPath;
    std::chrono::milliseconds m_timeout;
    std::unique_ptr<QProcess> m_helper;
    QByteArray m_buffer;
    bool m_busy = false;
};
