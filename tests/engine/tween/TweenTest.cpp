/*
 * Checks tweens by stepping a scene through frames of known length and comparing object state with
 * values worked out by hand. The fixture owns the scene, its tween system and two objects, so that
 * one object can show what must not happen to the other. A test starts a tween, sets its options
 * through the chained calls, runs some frames and then reads the transform, the tween handle or
 * the system's active count. Easing curves are tested apart from the scene, as plain functions.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/scene/Scene.hpp"
#include "engine/tween/Tweens.hpp"

namespace {

using Engine::Axis;
using Engine::Ease;
using Engine::LoopType;
using Engine::Tween;
using Engine::TweenUpdate;

// Frame steps that are exact in binary, so times add up without rounding.
constexpr float kStep = 0.125f;

class TweenTest : public ::testing::Test {
  protected:
    void Run(int frames, float step = kStep) {
        for (int i = 0; i < frames; ++i) {
            scene.Frame(step);
        }
    }
    float X(const Engine::SceneObject* object) const {
        return object->GetTransform().LocalPosition().x;
    }
    // Linear ease is set here because the default slows towards the end; with it, the expected
    // value is simply distance times elapsed time over duration.
    Tween MoveX(Engine::SceneObject* object, float to, float duration) {
        return tweens.LocalMoveAxis(*object, Axis::X, to, duration).SetEase(Ease::Linear);
    }

    // Declared first because the initialisers of the members below use the scene.
    Engine::Scene scene;
    Engine::Tweens& tweens = scene.AddSystem<Engine::Tweens>();
    Engine::SceneObject* box = scene.CreateObject("Box");
    Engine::SceneObject* other = scene.CreateObject("Other");
};

TEST_F(TweenTest, ScaledTimeStopsAtTimeScaleZeroWhileRealTimeGoesOn) {
    MoveX(box, 10.0f, 1.0f);
    MoveX(other, 10.0f, 1.0f).SetUpdate(TweenUpdate::Real);
    Run(4);
    EXPECT_FLOAT_EQ(X(box), 5.0f);
    EXPECT_FLOAT_EQ(X(other), 5.0f);

    // At scale zero the box holds at its halfway value, while the real-time tween uses these 0.5 s
    // to finish.
    scene.GetTime().SetTimeScale(0.0f);
    Run(4);
    EXPECT_FLOAT_EQ(X(box), 5.0f);
    EXPECT_FLOAT_EQ(X(other), 10.0f);

    scene.GetTime().SetTimeScale(1.0f);
    Run(4);
    EXPECT_FLOAT_EQ(X(box), 10.0f);
    // Finished tweens leave the system by themselves, so both are gone.
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, YoyoLoopsGoThereAndBackAndCompleteOnce) {
    int completions = 0;
    // One cycle lasts two frames, so three cycles take six. An odd count ends on an outward run,
    // at 8.
    MoveX(box, 8.0f, 0.25f).SetLoops(3, LoopType::Yoyo).OnComplete([&] { ++completions; });
    // Each step is half a cycle: out, back, out again.
    const std::vector<float> expected{4, 8, 4, 0, 4, 8};
    for (float value : expected) {
        Run(1);
        EXPECT_FLOAT_EQ(X(box), value);
    }
    EXPECT_EQ(completions, 1);
    // Extra frames show that a finished tween neither moves the box nor reports completion again.
    Run(4);
    EXPECT_FLOAT_EQ(X(box), 8.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, EvenYoyoEndsWhereItBegan) {
    bool done = false;
    MoveX(box, 8.0f, 0.25f).SetLoops(2, LoopType::Yoyo).OnComplete([&] { done = true; });
    // 0.375 s is halfway through the second, returning cycle: 8 back to 4. The fourth frame ends
    // it at the start value.
    Run(3);
    EXPECT_FLOAT_EQ(X(box), 4.0f);
    Run(1);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(X(box), 0.0f);
}

// The tutorial arrow: an endless yo-yo on real time keeps bouncing while the game is paused.
TEST_F(TweenTest, InfiniteLoopsNeverComplete) {
    bool done = false;
    Tween restart = MoveX(box, 10.0f, 1.0f).SetLoops(-1).OnComplete([&] { done = true; });
    Tween yoyo = MoveX(other, 10.0f, 1.0f)
                     .SetLoops(-1, LoopType::Yoyo)
                     .SetUpdate(TweenUpdate::Real)
                     .OnComplete([&] { done = true; });
    // Ten whole cycles leave 0.25 s. The restarting tween is a quarter of the way out again, and
    // so is the yo-yo, as its eleventh cycle runs outwards.
    Run(82);  // 10.25 s
    EXPECT_FLOAT_EQ(X(box), 2.5f);
    EXPECT_FLOAT_EQ(X(other), 2.5f);
    scene.GetTime().SetTimeScale(0.0f);
    Run(4);  // the twelfth cycle runs backwards
    EXPECT_FLOAT_EQ(X(box), 2.5f);
    // Real time has reached 10.75 s, three quarters through that outward cycle.
    EXPECT_FLOAT_EQ(X(other), 7.5f);
    EXPECT_TRUE(restart.IsPlaying());
    EXPECT_TRUE(yoyo.IsPlaying());
    EXPECT_FALSE(done);
}

TEST_F(TweenTest, KillByTargetWithAndWithoutCompletion) {
    struct Case {
        bool complete;
        float value;
        int completions;
    };
    for (const Case& c : {Case{false, 2.5f, 0}, Case{true, 10.0f, 1}}) {
        SCOPED_TRACE(c.complete);
        // Both cases share one fixture, so the positions left by the first must be reset before
        // the second.
        box->GetTransform().SetLocalPosition(glm::vec3(0.0f));
        other->GetTransform().SetLocalPosition(glm::vec3(0.0f));
        int completions = 0;
        MoveX(box, 10.0f, 1.0f).OnComplete([&] { ++completions; });
        Tween scale = tweens.Scale(*box, 2.0f, 1.0f);
        Tween untouched = MoveX(other, 10.0f, 1.0f);
        Run(2);
        // Two tweens have the box as target, the move and the scale; the one on the other object
        // is not counted. With completion, the move jumps from 2.5 to 10 and its callback runs
        // once.
        EXPECT_EQ(tweens.Kill(*box, c.complete), 2);
        EXPECT_FLOAT_EQ(X(box), c.value);
        EXPECT_EQ(completions, c.completions);
        EXPECT_FALSE(tweens.IsTweening(*box));
        EXPECT_FALSE(scale.IsActive());
        // A killed tween must not write again or call back late, whichever way it ended.
        Run(2);
        EXPECT_FLOAT_EQ(X(box), c.value);
        EXPECT_EQ(completions, c.completions);
        EXPECT_TRUE(untouched.IsActive());
        // Ended by hand so that it does not compete with the next case's tween on the same object.
        untouched.Kill();
    }
}

// A pressed button released before its sink ends jumps to the sunk position, then rises.
TEST_F(TweenTest, CompletingAndStartingAgainEndsExactly) {
    MoveX(box, -0.3f, 0.5f);
    Run(1);
    // Completing at 0.125 s of 0.5 puts the box on the end value at once, so the next tween starts
    // from exactly -0.3.
    tweens.Kill(*box, true);
    EXPECT_FLOAT_EQ(X(box), -0.3f);
    tweens.LocalMoveAxis(*box, Axis::X, 1.0f, 0.25f);
    Run(1);
    EXPECT_GT(X(box), -0.3f);
    Run(1);
    // Exact equality on purpose: the last frame must give the target itself, without a rounding
    // error.
    EXPECT_EQ(X(box), 1.0f);
}

TEST_F(TweenTest, DelayWaitsAndTakesTheStartValueWhenItEnds) {
    MoveX(box, 10.0f, 0.5f).SetDelay(0.5f);
    Run(3);
    EXPECT_FLOAT_EQ(X(box), 0.0f);
    // Moved while the delay still has one frame to go. The tween must run from 2 to 10, so halfway
    // is 6; a start value taken at creation would give 5.
    box->GetTransform().SetLocalPosition(glm::vec3(2.0f, 0.0f, 0.0f));
    Run(3);  // 0.25 s into the tween
    EXPECT_FLOAT_EQ(X(box), 6.0f);
}

TEST_F(TweenTest, FixedStepTweensMoveInPhysicsSteps) {
    // One unit in one second, so the position reads as the seconds simulated.
    MoveX(box, 1.0f, 1.0f).SetUpdate(TweenUpdate::Fixed);
    Run(1, 0.01f);  // no physics step yet
    EXPECT_FLOAT_EQ(X(box), 0.0f);
    Run(1, 0.05f);  // 0.06 s of backlog: three steps of 0.02
    EXPECT_NEAR(X(box), 0.06f, 1e-6f);
    scene.GetTime().SetTimeScale(0.0f);
    // With time scale zero no backlog builds up, so no physics step runs.
    Run(5, 0.05f);
    EXPECT_NEAR(X(box), 0.06f, 1e-6f);
}

// A tween made during a frame starts there but moves only with the frames after it.
TEST_F(TweenTest, TweenMadeDuringAFrameMovesFromTheNextFrame) {
    Run(1);
    struct Starter : Engine::Component {
        void OnFrame() override {
            // OnFrame runs every frame; the flag keeps it to one tween, as a new one each frame
            // would restart the move.
            if (!started) {
                started = true;
                Engine::Tweens::Of(GetScene())
                    .LocalMoveAxis(Owner(), Axis::X, 1.0f, 0.5f)
                    .SetEase(Ease::Linear);
            }
        }
        bool started = false;
    };
    box->AddComponent<Starter>();
    Run(1);
    EXPECT_EQ(X(box), 0.0f);
    // Two frames are 0.25 s of 0.5. Had the creating frame counted too, the box would be at 0.75.
    Run(2);
    EXPECT_FLOAT_EQ(X(box), 0.5f);
}

TEST_F(TweenTest, DestroyedTargetEndsQuietly) {
    int completions = 0;
    Tween tween = MoveX(box, 10.0f, 1.0f).OnComplete([&] { ++completions; });
    // Paused and without auto-kill, this tween would not end by itself; losing its target must
    // still release it.
    Tween paused = MoveX(other, 10.0f, 1.0f).SetAutoKill(false);
    Run(1);
    paused.Pause();
    scene.Destroy(box);
    scene.Destroy(other);
    Run(10);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_FALSE(paused.IsActive());
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

// A toast: its tween's completion destroys the tweened object.
TEST_F(TweenTest, CompletionMayDestroyTheTarget) {
    Engine::SceneObject* toast = scene.CreateObject("Toast");
    // The callback destroys the target while the system is still handling that tween. It fires at
    // 0.25 s, the second frame; the later frames show that nothing touches the object afterwards.
    tweens.LocalMoveAxis(*toast, Axis::Y, 300.0f, 0.25f).OnComplete([&] { scene.Destroy(toast); });
    Run(4);
    EXPECT_EQ(scene.FindObject("Toast"), nullptr);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, DefaultEaseSlowsIntoTheEnd) {
    // Called directly instead of through MoveX, which would replace the default ease.
    tweens.LocalMoveAxis(*box, Axis::X, 8.0f, 1.0f);
    Run(4);
    EXPECT_FLOAT_EQ(X(box), 6.0f);  // OutQuad at one half: three quarters of the way
}

TEST(EaseTest, EveryCurveStartsAtZeroAndEndsAtOne) {
    // Relies on InOutBounce being the last curve in the enum: one added after it would not be
    // covered.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        const auto ease = static_cast<Ease>(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(Engine::EvaluateEase(ease, 0.0f), 0.0f);
        EXPECT_EQ(Engine::EvaluateEase(ease, 1.0f), 1.0f);
        // Times outside 0 to 1 are held to the ends, even for curves that overshoot in between.
        EXPECT_EQ(Engine::EvaluateEase(ease, -0.5f), 0.0f);
        EXPECT_EQ(Engine::EvaluateEase(ease, 1.5f), 1.0f);
    }
}

TEST(EaseTest, CommonCurvesAtKnownPoints) {
    struct Case {
        Ease ease;
        float t;
        float value;
    };
    // Worked points: InOutQuad at 0.25 is 2 * 0.25 squared, or 0.125; OutBounce first touches 1 at
    // 1 / 2.75.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},       {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},     {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f}, {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},   {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InOutCubic, 0.5f, 0.5f},   {Ease::OutBounce, 1.0f / 2.75f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_NEAR(Engine::EvaluateEase(c.ease, c.t), c.value, 1e-6f);
    }
    // The back curves leave the 0 to 1 range on purpose: below the start early on, or past the end
    // late.
    EXPECT_LT(Engine::EvaluateEase(Ease::InBack, 0.2f), 0.0f);
    EXPECT_GT(Engine::EvaluateEase(Ease::OutBack, 0.8f), 1.0f);
}

TEST_F(TweenTest, IntegerCounterPassesWholeValuesAndEndsExactly) {
    std::vector<int64_t> shown;
    tweens.Value<int64_t>(1234, 2468, 1.0f, [&](const int64_t& value) { shown.push_back(value); })
        .SetDelay(1.0f);
    // 1 s of delay plus 1 s of counting.
    Run(16);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 1234);
    EXPECT_EQ(shown.back(), 2468);
    // Sorted allows repeats, so the same whole number may be passed twice, but the count must not
    // step back.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
}

TEST_F(TweenTest, PunchSwingsOutAndBackToTheBase) {
    box->GetTransform().SetLocalScale(glm::vec3(2.0f));
    tweens.PunchScale(*box, glm::vec3(0.5f), 1.0f);
    // Halfway through, the full punch of 0.5 is added to the base scale of 2; at the end the base
    // must return exactly.
    Run(4);
    EXPECT_NEAR(box->GetTransform().LocalScale().x, 2.5f, 1e-5f);
    Run(4);
    EXPECT_EQ(box->GetTransform().LocalScale(), glm::vec3(2.0f));
}

TEST_F(TweenTest, RotateAndLookAtReachTheirFacing) {
    tweens.Rotate(*box, glm::vec3(-10.0f, 0.0f, 0.0f), 1.0f);
    other->GetTransform().SetPosition(glm::vec3(0.0f, 0.0f, 0.0f));
    tweens.LookAt(*other, glm::vec3(5.0f, 0.0f, 0.0f), 0.5f);
    Run(8);
    const glm::vec3 euler = box->GetTransform().EulerAngles();
    // Euler angles read back between 0 and 360, so -10 appears as 350.
    EXPECT_NEAR(euler.x, 350.0f, 1e-3f);
    EXPECT_NEAR(euler.y, 0.0f, 1e-3f);
    const glm::vec3 forward = other->GetTransform().Forward();
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
}

TEST_F(TweenTest, RelativeAndFromValues) {
    box->GetTransform().SetLocalPosition(glm::vec3(1.0f, 0.0f, 0.0f));
    // Relative makes the 2 an offset: the move runs from 1 to 3 and passes 2 halfway.
    MoveX(box, 2.0f, 0.25f).SetRelative();
    other->GetTransform().SetLocalPosition(glm::vec3(1.0f, 0.0f, 0.0f));
    // From swaps the ends: the object starts at 5 and returns to its present 1, passing 3.
    MoveX(other, 5.0f, 0.25f).From();
    Run(1);
    EXPECT_FLOAT_EQ(X(box), 2.0f);
    EXPECT_FLOAT_EQ(X(other), 3.0f);
    Run(1);
    EXPECT_FLOAT_EQ(X(box), 3.0f);
    EXPECT_FLOAT_EQ(X(other), 1.0f);
}

}  // namespace
