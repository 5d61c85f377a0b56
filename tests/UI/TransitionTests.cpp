#include "UI/Transition.h"

#include <QObject>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace vellomark {
namespace {

struct Level {
    double value = 0;
    bool operator==(const Level&) const = default;
};

Level mix(const Level& from, const Level& to, qreal t)
{
    return {ui::mixReals(from.value, to.value, t)};
}

// The animation's frames write into the transition, so a copy or a moved-from object would be
// written through a stale pointer.
static_assert(!std::is_copy_constructible_v<ui::LookTransition<Level>>);
static_assert(!std::is_copy_assignable_v<ui::LookTransition<Level>>);
static_assert(!std::is_move_constructible_v<ui::LookTransition<Level>>);
static_assert(!std::is_move_assignable_v<ui::LookTransition<Level>>);

TEST(LookTransitionTest, AnimationLeftBehindByAGoneTransitionNoLongerReachesIt)
{
    QObject owner;
    int frames = 0;
    auto transition = std::make_unique<ui::LookTransition<Level>>(&owner, Level{0}, [&frames] { ++frames; });
    transition->setTarget(Level{10}, 200);
    transition.reset();
    const int before = frames;
    auto* animation = owner.findChild<QVariantAnimation*>();
    ASSERT_NE(animation, nullptr) << "the animation belongs to the owner";
    animation->setCurrentTime(100);
    EXPECT_EQ(frames, before);
}

} // namespace
} // namespace vellomark
