#pragma once

#include "Confirmation/Core/EditableTaskCandidate.h"
#include "Core/AppCopy.h"

#include <QDateTime>
#include <QLocale>
#include <QRect>
#include <QString>

class QPainter;

namespace vellomark {

// One row of the candidate review list: the inclusion check box, the position, the title,
// the priority, the due date and the confidence with a mark when the candidate needs review.
// Rows are painted, not built, so the list pays only for the rows in view; this value holds
// what one row shows and knows how to draw it and where its check box is.
struct CandidateReviewRow {
    static constexpr int kHeight = 56;

    // 1-based position in the list.
    int index = 0;
    const EditableTaskCandidate* draft = nullptr;
    bool isFocused = false;
    bool isIncluded = false;

    enum class Part { checkBox, row };
    // The part of a row `width` wide under `point` (row coordinates): the check box toggles
    // the inclusion, the rest of the row focuses the draft.
    static Part partAt(const QPoint& point, int width);
    static QRect checkBoxRect(int width);

    // The title, or the placeholder "Title" when it has no characters at all.
    QString titleText(const AppCopy& copy) const;
    QString dueText(const AppCopy& copy, const QDateTime& now, const QLocale& locale) const;
    // The confidence as a whole percentage, truncated ("78%").
    QString confidenceText() const;

    void paint(QPainter& painter, const QRect& rect, const AppCopy& copy, const QDateTime& now,
               const QLocale& locale) const;
};

} // namespace vellomark
