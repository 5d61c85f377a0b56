/*
 * Covers the logic behind the confirmation sheet without showing it: turning candidates into
 * editable drafts and back, the state that holds drafts, inclusion and focus, and the wording of
 * due dates. Drafts are identified by a QUuid, and the tests pass those identifiers to the state
 * to focus, include, edit or drop a draft. Edits are made on copies and returned through
 * updateDraft, while originalDrafts keeps the session's first version for restoring. Merging,
 * dropping and restoring are checked with tables whose rows are replayed on a fresh state.
 */
#include "Confirmation/Core/CandidateDueText.h"
#include "Confirmation/Core/EditableTaskCandidate.h"
#include "Confirmation/Core/TaskConfirmationState.h"
#include "ConfirmationFixtures.h"
#include "support/QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

using namespace vellomark;
using namespace vellomark::test;

namespace {

QStringList titlesOf(const QList<EditableTaskCandidate>& drafts)
{
    QStringList titles;
    for (const EditableTaskCandidate& draft : drafts) {
        titles << draft.title;
    }
    return titles;
}

// Follows the order of the draft list, not the order in which drafts were toggled.
QStringList includedTitles(const TaskConfirmationState& state)
{
    QStringList titles;
    for (const EditableTaskCandidate& draft : state.drafts()) {
        if (state.isIncluded(draft.id)) {
            titles << draft.title;
        }
    }
    return titles;
}

} // namespace

TEST(EditableTaskCandidateTest, DraftsCarryEveryFieldAndTurnBackIntoTheSameCandidate)
{
    FakeClock clock;
    // Gives the fields values that careless copying would alter: spaces around the quote, a review
    // flag that is set, and a tag with a capital letter and an inner space.
    TaskCandidate c = candidate(QStringLiteral("Pay rent"), TodoTaskPriority::High,
                                QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC), 0.42,
                                QStringLiteral("  rent is due  "), true);
    c.description = QStringLiteral("to the landlord");
    c.estimatedMinutes = 15;
    c.tags = {QStringLiteral("work"), QStringLiteral("Q3 plan")};

    const EditableTaskCandidate draft = EditableTaskCandidate::fromCandidate(c, clock);
    EXPECT_FALSE(draft.id.isNull());
    EXPECT_EQ(draft.title, c.title);
    EXPECT_EQ(draft.detail, c.description);
    EXPECT_EQ(draft.priority, TodoTaskPriority::High);
    EXPECT_TRUE(draft.hasDueAt);
    EXPECT_EQ(draft.dueAt, *c.dueAt);
    EXPECT_EQ(draft.estimatedMinutes, 15);
    EXPECT_EQ(draft.sourceQuote, c.sourceQuote);
    EXPECT_EQ(draft.confidence, 0.42);
    EXPECT_TRUE(draft.needsReview);
    // Tags become one editable line joined by a comma and a space. Splitting it again trims the
    // pieces, which is why the round trip below ends with the same tags.
    EXPECT_EQ(draft.tagsText, QStringLiteral("work, Q3 plan"));
    // Unchanged on the way back: no trimming, letter case kept.
    EXPECT_EQ(draft.taskCandidate(), c);

    // Identity: two drafts of one candidate differ; an unchanged copy is equal.
    const EditableTaskCandidate other = EditableTaskCandidate::fromCandidate(c, clock);
    // fromCandidate gives each draft a new identifier and equality includes it, so the same
    // content is not enough to be equal.
    EXPECT_NE(other, draft);
    const EditableTaskCandidate copy = draft;
    EXPECT_EQ(copy, draft);
}

TEST(EditableTaskCandidateTest, ACandidateWithoutDueDateHoldsTheMomentItWasMadeButHandsBackNone)
{
    FakeClock clock;
    EditableTaskCandidate draft = EditableTaskCandidate::fromCandidate(candidate(QStringLiteral("x")), clock);
    EXPECT_FALSE(draft.hasDueAt);
    // dueAt always holds a usable time, and hasDueAt alone says whether it counts. Code that reads
    // dueAt without the flag would take the moment of creation for a due date.
    EXPECT_EQ(draft.dueAt, clock.now());
    // Moving the date while the flag is off changes nothing in the candidate handed back; the date
    // appears once the flag is turned on.
    draft.dueAt = clock.now().addDays(3);
    EXPECT_EQ(draft.taskCandidate().dueAt, std::nullopt);
    draft.hasDueAt = true;
    EXPECT_EQ(draft.taskCandidate().dueAt, clock.now().addDays(3));
}

TEST(EditableTaskCandidateTest, TagTextSplitsAtEveryCommaAndKeepsOrderCaseAndRepeats)
{
    // Pieces are trimmed and empty ones dropped: the third text splits into two blanks and x,
    // leaving x. Repeats and case survive at this stage, so the last text still gives B, b and B.
    const struct {
        QString text;
        QStringList tags;
    } cases[] = {
        {QString(), {}},
        {QStringLiteral("work, Q3 plan"), {QStringLiteral("work"), QStringLiteral("Q3 plan")}},
        {QStringLiteral(" , ,x"), {QStringLiteral("x")}},
        {QStringLiteral("a,b"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("B,\n b ,B"), {QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("B")}},
    };
    for (const auto& c : cases) {
        EditableTaskCandidate draft;
        draft.tagsText = c.text;
        EXPECT_EQ(draft.taskCandidate().tags, c.tags) << c.text.toStdString();
    }
    FakeClock clock;
    TaskCandidate noTags = candidate(QStringLiteral("x"));
    EXPECT_EQ(EditableTaskCandidate::fromCandidate(noTags, clock).tagsText, QString());
    // A tag that holds a comma comes back as two.
    noTags.tags = {QStringLiteral("a,b")};
    // The joined text has no escape for commas, so a,b cannot be told apart from two tags.
    EXPECT_EQ(EditableTaskCandidate::fromCandidate(noTags, clock).taskCandidate().tags,
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(TaskConfirmationStateTest, StartsWithEveryDraftIncludedAndTheFirstFocused)
{
    FakeClock clock;
    TaskConfirmationState state(sessionWith({candidate(QStringLiteral("a")), candidate(QStringLiteral("b")),
                                             candidate(QStringLiteral("c"))}),
                                clock);
    ASSERT_EQ(state.drafts().size(), 3);
    // Equality covers identifiers, so the originals are the same drafts and not a second
    // conversion of the candidates.
    EXPECT_EQ(state.originalDrafts(), state.drafts());
    EXPECT_EQ(includedTitles(state), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(state.selectedDraftID(), state.drafts()[0].id);
    EXPECT_EQ(state.selectedCandidates().size(), 3);

    // An empty session has nothing to focus, so both the identifier and the draft pointer have an
    // empty form that callers must handle.
    TaskConfirmationState empty(sessionWith({}), clock);
    EXPECT_TRUE(empty.drafts().isEmpty());
    EXPECT_EQ(empty.selectedDraftID(), std::nullopt);
    EXPECT_EQ(empty.focusedDraft(), nullptr);
}

TEST(TaskConfirmationStateTest, HandsOverOnlyIncludedDraftsThatNormaliseInListOrder)
{
    FakeClock clock;
    TaskCandidate tagged = candidate(QStringLiteral("  Water the plants  "));
    // The first two differ in case and a leading space. Handing over turns them into a single home
    // and sorts the result, giving garden and home.
    tagged.tags = {QStringLiteral("Home"), QStringLiteral(" home"), QStringLiteral("garden")};
    const QString longTitle = QStringLiteral("A title of forty-five characters for testing!");
    // Guards the test's own data: the title must be longer than 30 for the cut below to show.
    ASSERT_EQ(longTitle.size(), 45);
    TaskConfirmationState state(sessionWith({candidate(QStringLiteral("first"), TodoTaskPriority::High),
                                             candidate(QStringLiteral("   ")), tagged,
                                             candidate(QStringLiteral("excluded")), candidate(longTitle)}),
                                clock);
    state.toggleIncluded(state.drafts()[3].id);

    const QList<TaskCandidate> handed = state.selectedCandidates();
    QStringList titles;
    for (const TaskCandidate& c : handed) {
        titles << c.title;
    }
    // The blank title and the excluded draft are left out; the long title arrives cut to 30.
    EXPECT_EQ(titles, (QStringList{"first", "Water the plants", longTitle.left(30)}));
    // Index 1 is the watering task, because the blank title before it was left out.
    EXPECT_EQ(handed[1].tags, (QStringList{"garden", "home"}));
    EXPECT_EQ(state.drafts()[4].title, longTitle); // the draft itself keeps all of it
}

TEST(TaskConfirmationStateTest, WritesLandOnlyOnTheDraftWithTheSameIdentifier)
{
    FakeClock clock;
    TaskConfirmationState state(sessionWith({candidate(QStringLiteral("a")), candidate(QStringLiteral("b"))}),
                                clock);
    // The spy must exist before the edit, since it records only signals emitted after its
    // creation.
    QSignalSpy changed(&state, &TaskConfirmationState::draftChanged);
    EditableTaskCandidate edited = state.drafts()[1];
    edited.title = QStringLiteral("b, edited");
    EXPECT_TRUE(state.updateDraft(edited));
    EXPECT_EQ(titlesOf(state.drafts()), (QStringList{"a", "b, edited"}));
    ASSERT_EQ(changed.size(), 1);
    // The signal carries the position in the list, not the identifier: b is at index 1.
    EXPECT_EQ(changed[0][0].value<qsizetype>(), 1);

    // A draft dropped meanwhile is written nowhere.
    state.setSelectedDraftID(edited.id);
    state.removeSelectedDraft();
    edited.title = QStringLiteral("ghost");
    // The copy outlives the draft it came from. Its identifier no longer matches anything, so the
    // write is refused and reported as false instead of adding a draft.
    EXPECT_FALSE(state.updateDraft(edited));
    EXPECT_EQ(titlesOf(state.drafts()), QStringList{"a"});
    // Focus and inclusion never point at drafts outside the list.
    state.setSelectedDraftID(edited.id);
    // An unknown identifier is ignored here too. Were it accepted, the focus would move to a draft
    // that is not in the list.
    state.toggleIncluded(edited.id);
    EXPECT_EQ(state.selectedDraftID(), state.drafts()[0].id);
    EXPECT_FALSE(state.isIncluded(edited.id));
}

TEST(TaskConfirmationStateTest, TogglingInclusionAlsoFocusesAndFocusingKeepsInclusion)
{
    FakeClock clock;
    TaskConfirmationState state(sessionWith({candidate(QStringLiteral("a")), candidate(QStringLiteral("b"))}),
                                clock);
    const QUuid b = state.drafts()[1].id;
    state.toggleIncluded(b);
    EXPECT_FALSE(state.isIncluded(b));
    EXPECT_EQ(state.selectedDraftID(), b);
    // Moving the focus away and back must leave b excluded; only a second toggle includes it
    // again.
    state.setSelectedDraftID(state.drafts()[0].id);
    state.setSelectedDraftID(b);
    EXPECT_FALSE(state.isIncluded(b));
    state.toggleIncluded(b);
    EXPECT_TRUE(state.isIncluded(b));
}

namespace {

// One draft of a table case; `due` is days after the clock's moment.
struct DraftSpec {
    QString title;
    bool included = true;
    // No detail and an empty detail are different values, and the merge table below depends on
    // that.
    std::optional<QString> detail = std::nullopt;
    QString tags = {};
    std::optional<int> due = std::nullopt;
    // Also the value expected of a result whose row names no confidence, so input and output rows
    // can both leave it out.
    double confidence = 0.9;
    bool review = false;
};

// What a draft of the result holds; `from` is the input draft whose identifier it keeps.
struct Expected {
    int from;
    DraftSpec draft;
};

struct MergeCase {
    const char* name;
    std::vector<DraftSpec> input;
    std::vector<Expected> output;
};

// Builds a state from table rows. The state is a QObject, which can be neither copied nor moved,
// so it is returned through a pointer.
std::unique_ptr<TaskConfirmationState> stateFrom(const std::vector<DraftSpec>& specs, const FakeClock& clock)
{
    QList<TaskCandidate> candidates;
    for (const DraftSpec& spec : specs) {
        TaskCandidate c = candidate(spec.title);
        c.description = spec.detail;
        c.tags = splitTagsText(spec.tags);
        if (spec.due) {
            c.dueAt = clock.now().addDays(*spec.due);
        }
        c.confidence = spec.confidence;
        c.needsReview = spec.review;
        candidates << c;
    }
    auto state = std::make_unique<TaskConfirmationState>(sessionWith(candidates), clock);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        // Drafts start out included, so one toggle excludes a draft.
        if (!specs[i].included) {
            state->toggleIncluded(state->drafts()[static_cast<qsizetype>(i)].id);
        }
    }
    // Focus goes to the last draft after the toggles, which move it themselves. Merging must then
    // bring it to the first result, which would go unnoticed if it were there already.
    state->setSelectedDraftID(state->drafts().isEmpty() ? std::nullopt
                                                        : std::optional<QUuid>(state->drafts().back().id));
    return state;
}

} // namespace

TEST(TaskConfirmationStateTest, MergeSimilarFollowsItsRuleOnEveryCase)
{
    // Results are sorted by title. Upper-case Z (5A) comes before lower-case a (61), so Zoo
    // precedes apple. In the last case the emoji is U+1F600, stored in UTF-16 as D83D DE00.
    // Compared by unit it would come before the wide exclamation mark, FF01; compared by code
    // point it comes after it, which is the order expected.
    const MergeCase cases[] = {
        {"same title in any case and spacing merges into the first, details on two lines",
         {{"Buy milk", true, "2 litres"}, {"  buy MILK ", false, "oat"}, {"Call Bob", false}},
         {{0, {"Buy milk", true, "2 litres\noat"}}, {2, {"Call Bob", false}}}},
        {"nothing included leaves everything included",
         {{"a", false}, {"b", false}, {"A", false}},
         {{0, {"a", true, ""}}, {1, {"b", true}}}},
        {"blank titles are dropped even alone",
         {{"   ", true}, {"Task", false}, {"", true}},
         {{1, {"Task", true}}}},
        {"three blank titles leave nothing", {{""}, {" "}, {"\n"}}, {}},
        {"only the second has a due date: the merged draft takes it",
         {{"Pay", true, {}, {}, {}}, {"pay", true, {}, {}, 2}},
         {{0, {"Pay", true, "", {}, 2}}}},
        {"the earlier of two due dates wins",
         {{"Pay", true, {}, {}, 5}, {"pay", true, {}, {}, 2}, {"PAY", true, {}, {}, 3}},
         {{0, {"Pay", true, "", {}, 2}}}},
        {"tags are joined, repeats removed with case kept, sorted by code point",
         {{"t", true, {}, "b, a"}, {"T", true, {}, "A, b"}},
         {{0, {"t", true, "", "A, a, b"}}}},
        {"lowest confidence and any review flag win",
         {{"Call", true, {}, {}, {}, 0.9, false}, {"call", true, {}, {}, {}, 0.3, true}},
         {{0, {"Call", true, "", {}, {}, 0.3, true}}}},
        {"upper-case titles sort before lower-case ones",
         {{"apple"}, {"Zoo"}},
         {{1, {"Zoo"}}, {0, {"apple"}}}},
        {"titles sort by code point, not by UTF-16 unit",
         {{QStringLiteral(u"😀 party")}, {QStringLiteral(u"！ urgent")}, {QStringLiteral(u"中文")}},
         {{2, {QStringLiteral(u"中文")}},
          {1, {QStringLiteral(u"！ urgent")}},
          {0, {QStringLiteral(u"😀 party")}}}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        const std::unique_ptr<TaskConfirmationState> merged = stateFrom(c.input, clock);
        TaskConfirmationState& state = *merged;
        // Taken before merging, because merging replaces the list. It gives the identifiers that
        // the results must keep, and at the end shows that the originals were left alone.
        const QList<EditableTaskCandidate> before = state.drafts();
        state.mergeSimilarTasks();

        // Stops on a wrong count, since the loop below indexes the drafts by the expected
        // positions.
        ASSERT_EQ(state.drafts().size(), static_cast<qsizetype>(c.output.size()));
        for (std::size_t i = 0; i < c.output.size(); ++i) {
            const int from = c.output[i].from;
            const DraftSpec& e = c.output[i].draft;
            const EditableTaskCandidate& draft = state.drafts()[static_cast<qsizetype>(i)];
            EXPECT_EQ(draft.id, before[from].id) << i;
            EXPECT_EQ(draft.title, e.title) << i;
            // A merged draft is included if one of its parts was. When no included draft remains,
            // everything left becomes included: with two included blank titles dropped, the
            // excluded Task ends up included.
            EXPECT_EQ(state.isIncluded(draft.id), e.included) << i;
            EXPECT_EQ(draft.tagsText, e.tags) << i;
            EXPECT_EQ(draft.hasDueAt, e.due.has_value()) << i;
            if (e.due) {
                EXPECT_EQ(draft.dueAt, clock.now().addDays(*e.due)) << i;
            }
            // An exact comparison is possible because the lowest confidence is one of the inputs,
            // not a computed value: 0.9 and 0.3 give 0.3.
            EXPECT_EQ(draft.confidence, e.confidence) << i;
            EXPECT_EQ(draft.needsReview, e.review) << i;
            EXPECT_EQ(draft.priority, before[from].priority) << i;
            // Joining two drafts without details gives an empty text, while a draft that was not
            // joined keeps having none. The comparison tells the two apart, so the rows for joined
            // drafts spell out an empty string.
            if (e.detail || draft.detail) {
                EXPECT_EQ(draft.detail, e.detail) << i;
            }
        }
        // Focus ends on the first draft after sorting, or on nothing when all titles were blank.
        EXPECT_EQ(state.selectedDraftID(),
                  state.drafts().isEmpty() ? std::nullopt : std::optional<QUuid>(state.drafts().front().id));
        EXPECT_EQ(state.originalDrafts(), before);
    }
}

TEST(TaskConfirmationStateTest, DropAndRestoreFollowTheirRulesOnEveryCase)
{
    struct Case {
        const char* name;
        QStringList titles;
        QList<int> excluded;
        // The draft focused before the step; -1 for none (a draft made by hand in the empty list).
        int focus;
        enum { drop, restoreAfterEdit } step;
        bool acts;
        QStringList after;
        QStringList includedAfter;
        int focusAfter; // -1: nothing focused
    };
    // In the first row c is excluded and b focused; dropping b leaves a and c, keeps c excluded
    // and focuses a. An empty title list stands for a session whose one draft was made by hand,
    // which is why a blank title remains after the drop that does nothing.
    const Case cases[] = {
        {"drop the second of three", {"a", "b", "c"}, {2}, 1, Case::drop, true, {"a", "c"}, {"a"}, 0},
        {"drop an excluded draft", {"a", "b"}, {1}, 1, Case::drop, true, {"a"}, {"a"}, 0},
        {"drop the only draft", {"a"}, {}, 0, Case::drop, true, {}, {}, -1},
        {"drop with nothing focused", {}, {}, -1, Case::drop, false, {""}, {}, -1},
        {"restore an edited draft in place",
         {"a", "b", "c"},
         {1},
         1,
         Case::restoreAfterEdit,
         true,
         {"a", "b", "c"},
         {"a", "c"},
         1},
        {"restore a draft made by hand", {}, {}, -1, Case::restoreAfterEdit, false, {"edited"}, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        QList<TaskCandidate> candidates;
        for (const QString& title : c.titles) {
            candidates << candidate(title);
        }
        TaskConfirmationState state(sessionWith(candidates), clock);
        if (c.titles.isEmpty()) {
            // A draft made by hand is neither focused nor included, and the rows with focus -1
            // depend on both.
            state.createManualTask();
            ASSERT_EQ(state.selectedDraftID(), std::nullopt);
            EXPECT_FALSE(state.isIncluded(state.drafts()[0].id));
        }
        for (int index : c.excluded) {
            state.toggleIncluded(state.drafts()[index].id);
        }
        if (c.focus >= 0) {
            state.setSelectedDraftID(state.drafts()[c.focus].id);
        }
        bool acted = false;
        if (c.step == Case::drop) {
            acted = state.removeSelectedDraft();
        } else {
            // With focus -1 the maximum picks index 0, the draft made by hand, so there is still
            // something to edit.
            EditableTaskCandidate edited = state.drafts()[std::max(0, c.focus)];
            edited.title = QStringLiteral("edited");
            edited.priority = TodoTaskPriority::Low;
            state.updateDraft(edited);
            // The query must agree with what the reset then does. It is asked after the edit,
            // while there is a change to undo.
            EXPECT_EQ(state.canResetSelectedDraft(), c.acts);
            acted = state.resetSelectedDraft();
        }
        EXPECT_EQ(acted, c.acts);
        EXPECT_EQ(titlesOf(state.drafts()), c.after);
        // Restoring returns a draft's content but not its inclusion: b stays excluded after its
        // reset.
        EXPECT_EQ(includedTitles(state), c.includedAfter);
        EXPECT_EQ(state.selectedDraftID(),
                  c.focusAfter < 0 ? std::nullopt : std::optional<QUuid>(state.drafts()[c.focusAfter].id));
        if (c.step == Case::restoreAfterEdit && c.acts) {
            // Compares whole drafts, so the changed priority must be undone along with the title.
            EXPECT_EQ(state.drafts(), state.originalDrafts());
        }
    }
}

TEST(TaskConfirmationStateTest, RestoreAfterMergeBringsBackTheSessionVersionOfTheKeptDraftOnly)
{
    FakeClock clock;
    TaskConfirmationState state(
        sessionWith({candidate(QStringLiteral("Buy milk")), candidate(QStringLiteral("buy milk"))}), clock);
    const EditableTaskCandidate first = state.drafts()[0];
    // The note is added to the second draft, so after merging it can only have reached the kept
    // draft through the join.
    EditableTaskCandidate withNotes = state.drafts()[1];
    withNotes.detail = QStringLiteral("oat");
    state.updateDraft(withNotes);
    state.mergeSimilarTasks();
    ASSERT_EQ(state.drafts().size(), 1);
    EXPECT_EQ(state.drafts()[0].detail, QStringLiteral("oat"));
    // Merging leaves the kept draft focused, so the reset applies to it. Its session version had
    // no detail, so the note disappears, and the draft that was joined into it does not come back.
    EXPECT_TRUE(state.resetSelectedDraft());
    EXPECT_EQ(state.drafts(), QList<EditableTaskCandidate>{first});
}

TEST(CandidateDueTextTest, WordsFollowTheLanguageAndDatesTheLocale)
{
    // A fixed moment keeps the expected days stable. With a local zone of UTC, three days on is 8
    // January.
    FakeClock clock(QDateTime(QDate(2026, 1, 5), QTime(12, 0), Qt::UTC));
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale china(QLocale::Chinese, QLocale::China);
    const AppCopy en{AppLanguage::English};
    const AppCopy zh{AppLanguage::Chinese};
    const QDateTime inThreeDays = localAt(clock, 3, 15, 30);
    // The date is taken in local time, as the due text is about the user's day, and the UTC date
    // can differ from it by one.
    const QDate day = inThreeDays.toLocalTime().date();
    const QString month = us.monthName(day.month(), QLocale::ShortFormat);
    const QString dayNumber = QString::number(day.day());
    using Form = CandidateDueTextForm;
    // The language chooses the words and the locale the shape of the date, independently: Chinese
    // copy with the United States locale still gives Jan 8, and English copy with the China locale
    // gives the month and day in Chinese form. Today and tomorrow go by the calendar day, whatever
    // the hour, and show no time even in the longer form.
    const struct {
        bool has;
        QDateTime due;
        AppCopy copy;
        QLocale locale;
        Form form;
        QString expected;
    } cases[] = {
        {false, localAt(clock, 0, 10), en, us, Form::dateOnly, QStringLiteral("Not set")},
        {false, localAt(clock, 0, 10), zh, us, Form::dateAndTime, QStringLiteral(u"未设置")},
        {true, localAt(clock, 0, 23, 59), en, us, Form::dateOnly, QStringLiteral("Today")},
        {true, localAt(clock, 0, 8), zh, us, Form::dateAndTime, QStringLiteral(u"今日")},
        {true, localAt(clock, 1, 0), en, us, Form::dateAndTime, QStringLiteral("Tomorrow")},
        {true, localAt(clock, 1, 23), zh, china, Form::dateOnly, QStringLiteral(u"明天")},
        {true, inThreeDays, en, us, Form::dateOnly, month + QLatin1Char(' ') + dayNumber},
        {true, inThreeDays, zh, us, Form::dateOnly, month + QLatin1Char(' ') + dayNumber},
        {true, inThreeDays, en, china, Form::dateOnly,
         QString::number(day.month()) + QStringLiteral(u"月") + dayNumber + QStringLiteral(u"日")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(candidateDueText(c.has, c.due, clock.now(), c.copy, c.locale, c.form), c.expected)
            << c.expected.toStdString();
    }
    // The inspector adds the time as the locale writes it.
    const QString withTime = candidateDueText(true, inThreeDays, clock.now(), en, us, Form::dateAndTime);
    // The date and time are checked in pieces, so the test does not depend on the separators,
    // which come from the locale data.
    EXPECT_TRUE(withTime.startsWith(month + QLatin1Char(' ') + dayNumber)) << withTime.toStdString();
    EXPECT_TRUE(withTime.contains(QStringLiteral("3:30"))) << withTime.toStdString();
    EXPECT_TRUE(withTime.contains(QStringLiteral("PM"))) << withTime.toStdString();
    const QString chinese = candidateDueText(true, inThreeDays, clock.now(), zh, china, Form::dateAndTime);
    // The same moment appears on the 24-hour clock here, where the United States locale gives 3:30
    // PM.
    EXPECT_TRUE(chinese.contains(QStringLiteral("15:30"))) << chinese.toStdString();
}
