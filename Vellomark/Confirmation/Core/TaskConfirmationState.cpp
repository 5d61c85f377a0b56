/*
 * Holds the list the sheet edits, built once from a session and then changed by small operations
 * that look drafts up by identifier. An operation updates its fields first and emits its signals
 * afterwards, because listeners read the state back while a signal runs. Merging regroups the list
 * by title key and rebuilds inclusion and focus for what remains. At the end the included drafts
 * are turned back into normalised candidates, which is also how the view learns how many tasks it
 * can really add.
 */
#include "Confirmation/Core/TaskConfirmationState.h"

#include "Core/TaskCandidateSchema.h"
#include "Core/TextMetrics.h"

#include <QHash>

#include <algorithm>
#include <exception>

namespace vellomark {

namespace {

// The key under which drafts count as the same task.
QString mergeKey(const EditableTaskCandidate& draft)
{
    // Case and outer white space do not count, so " Buy Milk" and "buy milk" share a key. Spaces
    // inside the title do count.
    return trimmedText(draft.title.toLower());
}

// Trims both details and puts the kept one first: "a" and " b " give "a", a line break, "b". The
// result is a plain string, so two absent details give an empty text, not an absent one.
QString mergedDetail(const std::optional<QString>& kept, const std::optional<QString>& merged)
{
    QStringList parts;
    for (const auto& part : {kept, merged}) {
        if (part) {
            if (QString trimmed = trimmedText(*part); !trimmed.isEmpty()) {
                parts.append(std::move(trimmed));
            }
        }
    }
    return parts.join(QLatin1Char('\n'));
}

// Repeats are dropped by exact match, so "Home" and "home" both stay. "work, home" with
// "home,Urgent" becomes "Urgent, home, work", since capitals sort before small letters.
QString mergedTagsText(const QString& kept, const QString& merged)
{
    QStringList tags;
    // The comma between the two texts stops the last tag of one joining the first of the other; an
    // empty side only adds a piece that the split drops.
    for (QString& tag : splitTagsText(kept + QLatin1Char(',') + merged)) {
        if (!tags.contains(tag)) {
            tags.append(std::move(tag));
        }
    }
    std::sort(tags.begin(), tags.end(), codePointLess);
    return tags.join(QStringLiteral(", "));
}

// The kept draft's identifier, title, priority, estimate and quote stay as they are. The rest is
// combined cautiously: the earlier due date, review if either needs it, and the lower confidence
// (0.9 and 0.6 give 0.6).
void mergeInto(EditableTaskCandidate& kept, const EditableTaskCandidate& draft)
{
    kept.detail = mergedDetail(kept.detail, draft.detail);
    kept.tagsText = mergedTagsText(kept.tagsText, draft.tagsText);
    // The kept date is compared only when it counts; without that test the picker's placeholder
    // date could beat a real one.
    if (draft.hasDueAt && (!kept.hasDueAt || draft.dueAt < kept.dueAt)) {
        kept.dueAt = draft.dueAt;
        kept.hasDueAt = true;
    }
    kept.needsReview = kept.needsReview || draft.needsReview;
    kept.confidence = std::min(kept.confidence, draft.confidence);
}

} // namespace

bool codePointLess(const QString& a, const QString& b)
{
    // UTF-16 order differs from code point order only where a surrogate pair meets a unit
    // above the surrogates: compare the first differing units as the code points they start.
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const QChar x = a[i];
        const QChar y = b[i];
        if (x == y) {
            continue;
        }
        // U+FF5E is above the unit 0xD83D that starts U+1F600, yet it is the smaller code point,
        // so the unit that is not a surrogate goes first.
        if (x.isSurrogate() != y.isSurrogate()) {
            return !x.isSurrogate();
        }
        return x.unicode() < y.unicode();
    }
    // With no difference in the common part, the shorter string comes first: "ab" before "abc".
    return a.size() < b.size();
}

// The session is only read here, but the clock is kept by reference for later manual drafts and
// must outlive this object.
TaskConfirmationState::TaskConfirmationState(const TaskConfirmationSession& session, const Clock& clock,
                                             QObject* parent)
    : QObject(parent), clock_(clock)
{
    drafts_.reserve(session.extractionResult.tasks.size());
    for (const TaskCandidate& candidate : session.extractionResult.tasks) {
        drafts_.append(EditableTaskCandidate::fromCandidate(candidate, clock_));
        selectedDraftIDs_.insert(drafts_.back().id);
    }
    // Copied after the identifiers are made, so each original shares its identifier with its draft
    // and can be found again on a reset.
    originalDrafts_ = drafts_;
    if (!drafts_.isEmpty()) {
        selectedDraftID_ = drafts_.front().id;
    }
}

qsizetype TaskConfirmationState::indexOf(const QUuid& id) const
{
    for (qsizetype index = 0; index < drafts_.size(); ++index) {
        if (drafts_[index].id == id) {
            return index;
        }
    }
    return -1;
}

const EditableTaskCandidate* TaskConfirmationState::focusedDraft() const
{
    if (!selectedDraftID_) {
        return nullptr;
    }
    const qsizetype index = indexOf(*selectedDraftID_);
    return index >= 0 ? &drafts_[index] : nullptr;
}

std::optional<EditableTaskCandidate> TaskConfirmationState::selectedOriginalDraft() const
{
    if (!selectedDraftID_) {
        return std::nullopt;
    }
    for (const EditableTaskCandidate& original : originalDrafts_) {
        if (original.id == *selectedDraftID_) {
            return original;
        }
    }
    return std::nullopt;
}

void TaskConfirmationState::setSelectedDraftID(const std::optional<QUuid>& id)
{
    // An unchanged focus emits nothing, so callers may set it freely without causing a redraw.
    if (id == selectedDraftID_ || (id && indexOf(*id) < 0)) {
        return;
    }
    selectedDraftID_ = id;
    emit focusChanged();
}

void TaskConfirmationState::toggleIncluded(const QUuid& id)
{
    if (indexOf(id) < 0) {
        return;
    }
    // The removal reports whether the identifier was in the set, so one call both tests and
    // excludes.
    if (!selectedDraftIDs_.remove(id)) {
        selectedDraftIDs_.insert(id);
    }
    emit inclusionChanged();
    setSelectedDraftID(id);
}

bool TaskConfirmationState::updateDraft(const EditableTaskCandidate& draft)
{
    const qsizetype index = indexOf(draft.id);
    if (index < 0 || drafts_[index] == draft) {
        return false;
    }
    drafts_[index] = draft;
    emit draftChanged(index);
    return true;
}

bool TaskConfirmationState::resetSelectedDraft()
{
    const std::optional<EditableTaskCandidate> original = selectedOriginalDraft();
    if (!original) {
        return false;
    }
    const qsizetype index = indexOf(original->id);
    if (index < 0) {
        return false;
    }
    // A draft already equal to its original emits no change, but the method still returns true.
    if (drafts_[index] != *original) {
        drafts_[index] = *original;
        emit draftChanged(index);
    }
    setSelectedDraftID(original->id);
    return true;
}

bool TaskConfirmationState::removeSelectedDraft()
{
    if (!selectedDraftID_ || indexOf(*selectedDraftID_) < 0) {
        return false;
    }
    const QUuid id = *selectedDraftID_;
    drafts_.removeIf([&id](const EditableTaskCandidate& draft) { return draft.id == id; });
    const bool wasIncluded = selectedDraftIDs_.remove(id);
    selectedDraftID_ = drafts_.isEmpty() ? std::nullopt : std::optional<QUuid>(drafts_.front().id);
    // All three fields agree by now; a listener called earlier could find the focus on a dropped
    // draft.
    emit draftsReset();
    if (wasIncluded) {
        emit inclusionChanged();
    }
    emit focusChanged();
    return true;
}

void TaskConfirmationState::mergeSimilarTasks()
{
    QList<EditableTaskCandidate> kept;
    QHash<QString, qsizetype> keptIndex;
    // Inclusion is gathered by key, not identifier, because the included draft may be the one
    // merged away: if the first "Call" is excluded and a later "call" is included, the surviving
    // first one ends up included.
    QSet<QString> includedKeys;
    for (const EditableTaskCandidate& draft : std::as_const(drafts_)) {
        const QString key = mergeKey(draft);
        if (key.isEmpty()) {
            continue;
        }
        if (selectedDraftIDs_.contains(draft.id)) {
            includedKeys.insert(key);
        }
        const auto found = keptIndex.constFind(key);
        if (found == keptIndex.constEnd()) {
            // Stores a position, since appending may move the list's elements. The positions hold
            // only until the sort below.
            keptIndex.insert(key, kept.size());
            kept.append(draft);
        } else {
            mergeInto(kept[*found], draft);
        }
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const EditableTaskCandidate& a, const EditableTaskCandidate& b) {
                         return codePointLess(a.title, b.title);
                     });

    QSet<QUuid> included;
    for (const EditableTaskCandidate& draft : std::as_const(kept)) {
        if (includedKeys.contains(mergeKey(draft))) {
            included.insert(draft.id);
        }
    }
    // Reached when nothing was included before, or only drafts with blank titles that have just
    // been dropped.
    if (included.isEmpty()) {
        for (const EditableTaskCandidate& draft : std::as_const(kept)) {
            included.insert(draft.id);
        }
    }
    drafts_ = std::move(kept);
    selectedDraftIDs_ = std::move(included);
    selectedDraftID_ = drafts_.isEmpty() ? std::nullopt : std::optional<QUuid>(drafts_.front().id);
    emit draftsReset();
    emit inclusionChanged();
    emit focusChanged();
}

void TaskConfirmationState::createManualTask()
{
    TaskCandidate blank;
    blank.priority = TodoTaskPriority::Medium;
    blank.confidence = 1.0;
    blank.needsReview = false;
    // The draft has no entry among the originals, so there is nothing to reset it to. Inclusion
    // and focus do not change, hence the single signal.
    drafts_.append(EditableTaskCandidate::fromCandidate(blank, clock_));
    emit draftsReset();
}

QList<TaskCandidate> TaskConfirmationState::selectedCandidates() const
{
    QList<TaskCandidate> candidates;
    for (const EditableTaskCandidate& draft : drafts_) {
        if (!selectedDraftIDs_.contains(draft.id)) {
            continue;
        }
        // Caught for each draft separately, so one that fails does not hold back the others.
        try {
            candidates.append(TaskCandidateSchema::normalized(draft.taskCandidate()));
        } catch (const std::exception&) {
            // A draft that does not normalise (a blank title) is not handed over.
        }
    }
    return candidates;
}

} // namespace vellomark
