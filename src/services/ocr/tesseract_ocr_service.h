#pragma once

#include "services/ocr/ocr_service.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <memory>
#include <vector>

class OcrHelperProcess;

// Recognition with Tesseract in helper processes (lorimek-ocr), each started on first use and kept
// running with the model loaded. Up to one helper per core reads images side by side; callers
// beyond that wait in line. A request that passes its time limit, or a helper that dies, fails
// that image and the helper is started afresh.
class TesseractOcrService final : public QObject, public OcrService {
    Q_OBJECT
public:
    // The limit for a full-HD image; larger ones get more (RecognitionTimeLimit).
    static constexpr std::chrono::milliseconds kDefaultTimeout{30'000};

    // An empty `helperPath` means defaultHelperPath(); `helpers` 0 means defaultHelperCount().
    explicit TesseractOcrService(QString helperPath = {},
                                 std::chrono::milliseconds timeout = kDefaultTimeout,
                                 int helpers = 0, QObject* parent = nullptr);
    // Requests still waiting resume later with a failure.
    ~TesseractOcrService() override;

    QCoro::Task<Result<QString>> recognize(QString imagePath) override;
    int parallelism() const override { return m_maxHelpers; }

    // $LORIMEK_OCR_HELPER when set, otherwise lorimek-ocr next to the running executable.
    static QString defaultHelperPath();
    // One helper per core, at least one.
    static int defaultHelperCount();

    // Process id of the first running helper, 0 when none runs.
    qint64 helperProcessId() const;
    // How many helper processes run now.
    int runningHelpers() const;

private:
    struct TurnAwaiter;

    // Hands the helper to the next caller in line, or keeps it for the next request.
    void _release(OcrHelperProcess* helper);

    QString m_helperPath;
    std::chrono::milliseconds m_timeout;
    int m_maxHelpers;
    std::vector<std::unique_ptr<OcrHelperProcess>> m_helpers;
    std::vector<OcrHelperProcess*> m_idle;
    // Callers waiting for a helper, first come first served.
    std::deque<TurnAwaiter*> m_waiting;
};
