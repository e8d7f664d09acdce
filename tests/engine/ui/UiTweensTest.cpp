/*
 * Checks the tweens that move a UiRect's anchored position, run by stepping a real scene. Tweens
 * last one second and a frame is an eighth of one, so eight frames finish a tween and the tests
 * can look at it just before and just after its end. Position, the tween handle and the scene's
 * active count are compared to tell finished, killed and orphaned tweens apart.
 */
#include <gtest/gtest.h>

#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/UiRect.hpp"
#include "engine/ui/UiTweens.hpp"

namespace {

using Engine::Tween;
using Engine::UiRect;

// Frame steps that are exact in binary, so times add up without rounding.
constexpr float kStep = 0.125f;

class UiTweensTest : public ::testing::Test {
  protected:
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            scene.Frame(kStep);
        }
    }
    UiRect* AddRect(const char* name) { return scene.CreateObject(name)->AddComponent<UiRect>(); }

    Engine::Scene scene;
};

TEST_F(UiTweensTest, OneAxisTweenReachesItsEndAtTheDurationAndLeavesTheOtherAxis) {
    struct Case {
        const char* name;
        Tween (*tween)(UiRect&, float, float);
        int axis;
    };
    for (const Case& c : {Case{"x", Engine::AnchorPosX, 0}, Case{"y", Engine::AnchorPosY, 1}}) {
        SCOPED_TRACE(c.name);
        UiRect* rect = AddRect("Arrow");
        rect->SetAnchoredPosition({3.0f, 3.0f});
        const int other = 1 - c.axis;
        // Linear easing makes the halfway value predictable: after 4 of 8 frames, 3 + (43 - 3) *
        // 0.5 = 23.
        Tween tween = c.tween(*rect, 43.0f, 1.0f).SetEase(Engine::Ease::Linear);
        Run(4);
        EXPECT_FLOAT_EQ(rect->AnchoredPosition()[c.axis], 23.0f);
        // Someone else moves the other axis meanwhile; the tween must not undo it.
        glm::vec2 moved = rect->AnchoredPosition();
        moved[other] = -9.0f;
        rect->SetAnchoredPosition(moved);
        // Seven frames are 0.875 s, so the tween must still be active; the eighth ends it exactly
        // on 43.
        Run(3);
        EXPECT_TRUE(tween.IsActive());
        Run(1);
        EXPECT_EQ(rect->AnchoredPosition()[c.axis], 43.0f);
        EXPECT_EQ(rect->AnchoredPosition()[other], -9.0f);
        EXPECT_FALSE(tween.IsActive());
    }
}

TEST_F(UiTweensTest, TheRectangleIsTheTargetForKillAndDestruction) {
    UiRect* killed = AddRect("Killed");
    UiRect* destroyed = AddRect("Destroyed");
    UiRect* kept = AddRect("Kept");
    bool destroyedCompleted = false;
    Engine::AnchorPos(*killed, {80.0f, 80.0f}, 1.0f);
    Engine::AnchorPos(*destroyed, {80.0f, 80.0f}, 1.0f).OnComplete([&] {
        destroyedCompleted = true;
    });
    Tween keptTween = Engine::AnchorPos(*kept, {80.0f, -40.0f}, 1.0f);
    Run(2);
    // A quarter of the way in, this is where the killed rectangle must stay: killing neither
    // finishes nor rewinds the move.
    const glm::vec2 killedAt = killed->AnchoredPosition();

    Engine::Tweens& tweens = Engine::Tweens::Of(scene);
    EXPECT_EQ(tweens.Kill(*killed), 1);
    scene.Destroy(destroyed);
    // Ten frames in all pass the one-second end, so a surviving tween would have completed by now.
    Run(8);
    EXPECT_EQ(killed->AnchoredPosition(), killedAt);
    EXPECT_FALSE(destroyedCompleted);
    EXPECT_EQ(kept->AnchoredPosition(), glm::vec2(80.0f, -40.0f));
    EXPECT_FALSE(keptTween.IsActive());
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

}  // namespace
