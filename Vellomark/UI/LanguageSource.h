#pragma once

#include "Core/AppCopy.h"
#include "Core/AppLanguage.h"

#include <QMetaObject>
#include <QObject>

#include <functional>

namespace vellomark::ui {

// Produces one text in the current language, e.g. [](const AppCopy& c) { return c.pick("Save", "保存"); }.
using TextProvider = std::function<QString(const AppCopy&)>;

// The interface language as the views see it. The application connects it to the settings
// store; every view that shows a text picks it from here when it draws, and redraws when
// `languageChanged` fires.
class LanguageSource : public QObject {
    Q_OBJECT
public:
    explicit LanguageSource(QObject* parent = nullptr);

    // The process-wide source the views use unless they are given another.
    static LanguageSource& shared();

    AppLanguage language() const { return language_; }
    AppCopy copy() const { return AppCopy{language_}; }
    // Emits languageChanged only when the language really changes.
    void setLanguage(AppLanguage language);

signals:
    void languageChanged(vellomark::AppLanguage language);

private:
    AppLanguage language_ = AppLanguage::English;
};

// Runs `apply` with the current texts now and again after every language change, for as long
// as `context` lives. Use it for widgets whose text is not drawn by the kit itself.
QMetaObject::Connection applyLanguage(QObject* context, std::function<void(const AppCopy&)> apply,
                                      LanguageSource& source = LanguageSource::shared());

} // namespace vellomark::ui
