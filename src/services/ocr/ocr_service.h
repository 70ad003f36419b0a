#pragma once

#include "core/utils/result.h"

#include <QString>

#include <QCoroTask>

#include <memory>

// Reads the text in an image. An image without readable text gives an empty text; a failure of
// the recognition itself (the engine could not start, crashed, took too long, answered nonsense)
// gives an error, so that the image is tried again later instead of being kept as one without
// text. A missing file has no text. recognize() never throws.
class OcrService {
public:
    virtual ~OcrService() = default;
    virtual QCoro::Task<Result<QString>> recognize(QString imagePath) = 0;
    // How many images it reads side by side; callers may keep that many requests under way.
    virtual int parallelism() const { return 1; }
};

// The recognition engine of the platform the program runs on: the Windows runtime through a
// PowerShell script kept in `supportDirectory` on Windows, Tesseract in helper processes elsewhere.
std::unique_ptr<OcrService> createPlatformOcrService(const QString& supportDirectory);
