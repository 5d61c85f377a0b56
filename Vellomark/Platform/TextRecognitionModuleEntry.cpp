// The entry of the text recognition module (see TextRecognitionModule): the program that
// loads it asks for its engine by this one C name.
#include "Platform/TesseractEngine.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT vellomark::TextRecognitionEngine* vellomark_text_recognition_engine()
{
    return vellomark::TesseractEngine::shared().get();
}
