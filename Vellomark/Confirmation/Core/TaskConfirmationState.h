#pragma once

#include "Confirmation/Core/EditableTaskCandidate.h"
#include "Confirmation/Core/TaskConfirmationSession.h"
#include "Core/Clock.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <optional>

namespace vellomark {

// The working state of the confirmation sheet: the drafts in display order, the drafts as
// they first came from the session (the source of Restore), which drafts are included in
// the confirmation and which one is focused for editing. Inclusion and focus are
// independent and refer to drafts by identifier only; every operation keeps both pointing
// at drafts of the list. Nothing here is saved, logged or reported; the sheet decides what
// its host hears.
class TaskConfirmationState final : public QObject {
    Q_OBJECT
public:
    // Drafts of the session's candidates in their order, all included, the first focused.
    TaskConfirmationState(const TaskConfirmationSession& session, const Clock& clock,
                          QObject* parent = nullptr);

    const QList<EditableTaskCandidate>& drafts() const { return drafts_; }
    const QList<EditableTaskCandidate>& originalDrafts() const { return originalDrafts_; }
    const QSet<QUuid>& selectedDraftIDs() const { return selectedDraftIDs_; }
    const std::optional<QUuid>& selectedDraftID() const { return selectedDraftID_; }

    bool isIncluded(const QUuid& id) const { return selectedDraftIDs_.contains(id); }
    // The draft's position in the list, or -1.
    qsizetype indexOf(const QUuid& id) const;
    // The focused draft while it is in the list, else null. Valid until the next change.
    const EditableTaskCandidate* focusedDraft() const;
    // The session's version of the focused draft (none for a draft made by hand).
    std::optional<EditableTaskCandidate> selectedOriginalDraft() const;
    bool canResetSelectedDraft() const { return selectedOriginalDraft().has_value(); }

    // Focuses the draft (nothing for an identifier that is not in the list).
    void setSelectedDraftID(const std::optional<QUuid>& id);
    // Includes the draft when it is excluded and the other way round, then focuses it.
    void toggleIncluded(const QUuid& id);
    // Replaces the draft that has `draft`'s identifier, in its place. A draft that is no
    // longer in the list is not written anywhere. Returns whether something changed.
    bool updateDraft(const EditableTaskCandidate& draft);
    // Puts the session's version of the focused draft back in its place; inclusion and focus
    // stay. Returns whether a draft was restored.
    bool resetSelectedDraft();
    // Drops the focused draft and its inclusion, then focuses the first draft (or nothing).
    // Returns whether a draft was dropped.
    bool removeSelectedDraft();
    // Merges drafts whose titles are equal once lower-cased and trimmed into the first of
    // each group, drops drafts with a blank title, sorts the rest by title (code points),
    // includes every merged draft any of whose group was included (or everything when that
    // leaves nothing included) and focuses the first.
    void mergeSimilarTasks();
    // Appends one blank draft, neither included nor focused.
    void createManualTask();

    // The included drafts, in list order, as normalised candidates; drafts that do not
    // normalise (a blank title) are left out.
    QList<TaskCandidate> selectedCandidates() const;

signals:
    // The list changed as a whole (drafts added, dropped, merged or reordered).
    void draftsReset();
    // The draft at `index` changed in place.
    void draftChanged(qsizetype index);
    void inclusionChanged();
    void focusChanged();

private:
    const Clock& clock_;
    QList<EditableTaskCandidate> drafts_;
    QList<EditableTaskCandidate> originalDrafts_;
    QSet<QUuid> selectedDraftIDs_;
    std::optional<QUuid> selectedDraftID_;
};

// Whether `a` comes before `b` when both are read as sequences of Unicode code points.
bool codePointLess(const QString& a, const QString& b);

} // namespace vellomark
