#pragma once

#include "UI/LanguageSource.h"

#include <QWidget>

#include <functional>

class QLineEdit;

namespace vellomark {

// One titled time field of the quiet-hours sheet. It neither limits nor formats what is typed.
class FriendQuietTimeField : public QWidget {
    Q_OBJECT

public:
    FriendQuietTimeField(ui::TextProvider title, std::function<void(const QString&)> onTextChanged,
                         QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    QLineEdit* field() const { return field_; }

private:
    QLineEdit* field_ = nullptr;
};

} // namespace vellomark
