/*
 * Places three labels by hand: a title with a note beside it on a shared baseline, and a subtitle
 * below. geometryFor() is the single source of positions and height; the size hints and
 * heightForWidth() report its height, and resizeEvent() applies its rectangles. No layout object
 * manages the labels, so event() has to react when one of them asks for a new layout.
 */
#include "MainWindow/PageTitle.h"

#include "UI/Fonts.h"
#include "UI/RootTheme.h"
#include "UI/TextLabel.h"

#include <QEvent>

#include <cmath>

namespace vellomark {

using ui::FontWeight;
using ui::systemFont;

namespace {

constexpr int kLineSpacing = 6;
constexpr int kTitleNoteSpacing = 6;

} // namespace

PageTitle::PageTitle(QWidget* parent) : QWidget(parent)
{
    title_ = new ui::TextLabel(systemFont(30, FontWeight::bold), RootTheme::primaryText(), 1, this);
    note_ = new ui::TextLabel(systemFont(13, FontWeight::medium), RootTheme::secondaryText(), 1, this);
    subtitle_ = new ui::TextLabel(systemFont(15, FontWeight::medium), RootTheme::secondaryText(), 0, this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

PageTitle::PageTitle(const QString& title, const QString& note, const QString& subtitle, QWidget* parent)
    : PageTitle(parent)
{
    title_->setText(title);
    note_->setText(note);
    subtitle_->setText(subtitle);
}

PageTitle::PageTitle(ui::TextProvider title, ui::TextProvider note, ui::TextProvider subtitle,
                     QWidget* parent)
    : PageTitle(parent)
{
    title_->setText(std::move(title));
    note_->setText(std::move(note));
    subtitle_->setText(std::move(subtitle));
}

PageTitle::Geometry PageTitle::geometryFor(int width) const
{
    const QSize titleHint = title_->sizeHint();
    const QSize noteHint = note_->sizeHint();
    // The title gives way first, and the note shrinks only once the title has no width left. With
    // hints of 250 and 80, a width of 300 gives the title 214 and the note 80; a width of 60 gives
    // them 0 and 54.
    const int titleWidth = std::clamp(width - noteHint.width() - kTitleNoteSpacing, 0, titleHint.width());
    const int noteWidth = std::clamp(width - titleWidth - kTitleNoteSpacing, 0, noteHint.width());
    // The baseline of the first line as laid out (a Chinese line stands taller than a Latin one).
    const auto ascent = [](const ui::TextLabel* label) {
        return static_cast<int>(std::lround(label->firstBaseline()));
    };
    const auto lineHeight = [](const ui::TextLabel* label) {
        return std::max(label->sizeHint().height(),
                        static_cast<int>(std::ceil(QFontMetricsF(label->font()).height())));
    };
    // Both texts sit on one baseline.
    const int baseline = std::max(ascent(title_), ascent(note_));
    Geometry g;
    // The label with the smaller ascent moves down by the difference: with ascents of 30 and 13
    // the title starts at 0 and the note at 17.
    g.title = QRect(0, baseline - ascent(title_), titleWidth, lineHeight(title_));
    g.note = QRect(titleWidth + kTitleNoteSpacing, baseline - ascent(note_), noteWidth, lineHeight(note_));
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence
    // the + 1.
    const int rowHeight = std::max(g.title.bottom(), g.note.bottom()) + 1;
    const int subtitleHeight = subtitle_->heightForWidth(width);
    g.subtitle = QRect(0, rowHeight + kLineSpacing, width, subtitleHeight);
    g.height = rowHeight + kLineSpacing + subtitleHeight;
    return g;
}

QSize PageTitle::sizeHint() const
{
    const int row = title_->sizeHint().width() + kTitleNoteSpacing + note_->sizeHint().width();
    const int width = std::max(row, subtitle_->sizeHint().width());
    return {width, geometryFor(width).height};
}

QSize PageTitle::minimumSizeHint() const
{
    // A minimum width of 0 lets the parent narrow the block freely; the height is the one at the
    // preferred width.
    return {0, geometryFor(sizeHint().width()).height};
}

int PageTitle::heightForWidth(int width) const
{
    return geometryFor(width).height;
}

void PageTitle::resizeEvent(QResizeEvent*)
{
    const Geometry g = geometryFor(width());
    title_->setGeometry(g.title);
    note_->setGeometry(g.note);
    subtitle_->setGeometry(g.subtitle);
}

bool PageTitle::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // A text changed (for example with the language): lay out again.
        updateGeometry();
        // The block's own size may stay the same, and then Qt sends no resize event, so the labels
        // are placed directly. The handler ignores its argument, which makes null fine here.
        resizeEvent(nullptr);
    }
    return QWidget::event(event);
}

} // namespace vellomark
