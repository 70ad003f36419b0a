#pragma once

#include "services/ocr/ocr_service.h"

// Recognition switched off: every image has no text.
class NullOcrService final : public OcrService {
public:
    QCoro::Task<Result<QString>> recognize(QString imagePath) override { co_return QString(); }
};
