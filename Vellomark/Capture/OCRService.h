#pragma once

#include "Core/AppLanguage.h"
#include "Core/OCRResult.h"

#include <QImage>

#include <qcoro/qcorotask.h>

#include <stop_token>

namespace vellomark {

// Reads the text of an image on this machine.
class OCRService {
public:
    virtual ~OCRService() = default;

    // `language` picks the language of the time-out message only. A stop requested through
    // `stop` (for example by the caller's own time limit) ends the recognition early.
    // Throws VellomarkError.
    virtual QCoro::Task<OCRResult> recognizeText(QImage image, AppLanguage language,
                                                 std::stop_token stop = {}) = 0;
};

} // namespace vellomark
