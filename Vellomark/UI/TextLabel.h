#pragma once

#include "UI/LanguageSource.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace vellomark::ui {

// The kit's text view. It always shows its text literally (never as markup), wraps at word
// boundaries (anywhere inside a word that is too long), can be limited to a number of lines
// with the last shown line ending in "…", and draws in a fixed colour that ignores the
// widget palette. A text given as a TextProvider is picked from the language source each
// time it is laid out or drawn, so a language change shows at once.
class TextLabel : public QWidget {
    Q_OBJECT
public:
    explicit TextLabel(QWidget* parent = nullptr);
    TextLabel(const QFont& font, const QColor& color, int maxLines, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setText(TextProvider provider, LanguageSource& source = LanguageSource::shared());
    // The whole text as it stands now (before any truncation).
    QString text() const;

    void setColor(const QColor& color);
    QColor color() const { return color_; }
    // 0 means no limit; 1 keeps the text on one line.
    void setMaxLines(int maxLines);
    int maxLines() const { return maxLines_; }
    void setAlignment(Qt::Alignment horizontal);
    // Shows the whole text as the tool tip, escaped.
    void setShowsFullTextToolTip(bool shows);
    bool showsFullTextToolTip() const { return fullTextToolTip_; }

    // At the given width (the current width when absent):
    int visibleLineCount(std::optional<int> width = std::nullopt) const;
    bool isTruncated(std::optional<int> width = std::nullopt) const;
    // Distance from the top of the view to the baseline of the first line.
    qreal firstBaseline() const;
    // The lines as drawn at the current width, the last one elided when the text is cut.
    QStringList displayedLines() const;
    // The area the lines cover as drawn at the current width, from the top of the view; taller
    // than the view when the view is too low for its lines.
    QRectF textRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Line {
        QString text;
        qreal y = 0;
        qreal ascent = 0;
        qreal height = 0;
        qreal width = 0;
    };
    struct Layout {
        std::vector<Line> lines;
        qreal height = 0;
        qreal width = 0;
        bool truncated = false;
    };
    Layout layoutFor(qreal width) const;
    Layout layoutUncached(const QString& full, const QFont& font, qreal width) const;
    void textChanged();
    // Where a line of the given width starts, by the alignment.
    qreal lineLeft(qreal lineWidth) const;

    // The last layout made, reused while nothing that shapes it changes.
    mutable Layout cachedLayout_;
    mutable QString cacheKey_;

    QString text_;
    TextProvider provider_;
    QPointer<LanguageSource> source_;
    QMetaObject::Connection languageConnection_;
    QColor color_ = Qt::black;
    int maxLines_ = 0;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool fullTextToolTip_ = false;
};

} // namespace vellomark::ui
