/*
 * Holds the current interface language and signals when it changes; applyLanguage() runs a
 * callback at once and again on that signal.
 */
#include "UI/LanguageSource.h"

namespace vellomark::ui {

LanguageSource::LanguageSource(QObject* parent) : QObject(parent)
{
}

LanguageSource& LanguageSource::shared()
{
    static LanguageSource* source = new LanguageSource(); // lives for the process
    return *source;
}

void LanguageSource::setLanguage(AppLanguage language)
{
    if (language_ == language) {
        return;
    }
    // Stored before the signal, so a listener that calls copy() gets the new language.
    language_ = language;
    emit languageChanged(language_);
}

QMetaObject::Connection applyLanguage(QObject* context, std::function<void(const AppCopy&)> apply,
                                      LanguageSource& source)
{
    apply(source.copy());
    LanguageSource* sourcePointer = &source;
    return QObject::connect(&source, &LanguageSource::languageChanged, context,
                            [apply = std::move(apply), sourcePointer] { apply(sourcePointer->copy()); });
}

} // namespace vellomark::ui
