#pragma once

#include "UI/LanguageSource.h"

#include <QWidget>

namespace vellomark {

namespace ui {
class TextLabel;
}

// The large title block at the top of a page: the title with a short note beside it (the two
// sharing their first baseline) and a subtitle line below.
class PageTitle : public QWidget {
    Q_OBJECT
public:
    PageTitle(const QString& title, const QString& note, const QString& subtitle, QWidget* parent = nullptr);
    // Texts picked in the current language each time they are drawn.
    PageTitle(ui::TextProvider title, ui::TextProvider note, ui::TextProvider subtitle,
              QWidget* parent = nullptr);

    ui::TextLabel* titleView() const { return title_; }
    ui::TextLabel* noteView() const { return note_; }
    ui::TextLabel* subtitleView() const { return subtitle_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Geometry {
        QRect title;
        QRect note;
        QRect subtitle;
        int height = 0;
    };
    explicit PageTitle(QWidget* parent);
    Geometry geometryFor(int width) const;

    ui::TextLabel* title_ = nullptr;
    ui::TextLabel* note_ = nullptr;
    ui::TextLabel* subtitle_ = nullptr;
};

} // namespace vellomark
