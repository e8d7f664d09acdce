/*
 * Tests the animator from JSON clips and controllers through to moved objects, sent events and
 * changed states. Each test writes its files, sets the controller on an object and steps the scene
 * by fixed times, then compares names, poses or logged errors. The frame that enters the first
 * state leaves its time at zero, so n frames from the start give n - 1 steps of clip time. Many of
 * the expected numbers below rest on that count.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "engine/animation/AnimationClip.hpp"
#include "engine/animation/AnimationComponents.hpp"
#include "engine/animation/Animator.hpp"
#include "engine/animation/CameraPath.hpp"
#include "engine/assets/Template.hpp"
#include "engine/scene/SceneObject.hpp"
#include "tests/engine/animation/AnimationContent.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using nlohmann::json;
using Testing::MessageLog;

// Frame steps that are exact in binary, so state times add up without rounding.
constexpr float kStep = 0.125f;

// The controller makes StateWatch objects by their registered name, out of the test's reach, so
// they report into this one list. It outlives each test and has to be cleared before the next.
std::vector<std::string>& Heard() {
    static std::vector<std::string> heard;
    return heard;
}

// Tells which states were entered and left, as "+State" and "-State".
class StateWatch : public Engine::StateBehaviour {
  public:
    void OnStateEnter(Engine::Animator&, std::string_view state) override {
        Heard().push_back("+" + std::string(state));
    }
    void OnStateExit(Engine::Animator&, std::string_view state) override {
        Heard().push_back("-" + std::string(state));
    }
};

class AnimatorTest : public Testing::AnimationContent {
  protected:
    // StateWatch must be registered before a controller that names it is loaded, since an unknown
    // behaviour makes the load fail. The car already exists here because member initialisers run
    // before the constructor's body.
    AnimatorTest() {
        Engine::StateBehaviourTypes::Global().Register<StateWatch>("StateWatch");
        Heard().clear();
        body = car->CreateChild("Body");
        log = car->AddComponent<MessageLog>();
    }
    // Each call adds another animator to the car, so a test that calls it twice has to destroy the
    // first one itself.
    Engine::Animator* MakeAnimator(const json& controller) {
        Write("Animations/Controller", controller);
        auto* animator = car->AddComponent<Engine::Animator>();
        EXPECT_TRUE(animator->SetController("Animations/Controller"));
        return animator;
    }

    Engine::SceneObject* car = scene.CreateObject("Car");
    Engine::SceneObject* body = nullptr;
    MessageLog* log = nullptr;
};

TEST_F(AnimatorTest, EventsFireOnceAtTheirTimeAlsoWhenAFrameJumpsPastThem) {
    // The events are listed out of time order on purpose: Sleep at 0.5 comes first in the file but
    // must be sent last.
    Write("Animations/Arrival", {{"length", 1.0},
                                 {"events",
                                  {{{"time", 0.5}, {"name", "Sleep"}},
                                   {{"time", 0.2}, {"name", "Land"}, {"argument", "soft"}},
                                   {{"time", 0.25}, {"name", "Bounce"}}}}});
    struct Case {
        float step;
        int frames;
    };
    for (const Case& c : {Case{kStep, 20}, Case{0.3f, 6}}) {
        SCOPED_TRACE(c.step);
        log->entries.clear();
        auto* animator =
            MakeAnimator({{"states", {{{"name", "Arrival"}, {"clip", "Animations/Arrival"}}}}});
        Run(1, c.step);  // the state is entered; its time runs from the next frame
        Run(1, c.step);
        // One step after entry the clip is at 0.125 s or at 0.3 s. The first is before every
        // event, while the second has jumped over Land at 0.2 and Bounce at 0.25 but not Sleep at
        // 0.5.
        const std::vector<std::string> early = c.step == kStep
                                                   ? std::vector<std::string>{}
                                                   : std::vector<std::string>{"Land", "Bounce"};
        EXPECT_EQ(log->Names(), early);
        // Both cases run well past the clip's length of 1 s, to 2.625 s and 2.1 s, so an event
        // sent again after the end would show up as an extra name.
        Run(c.frames, c.step);
        EXPECT_EQ(log->Names(), (std::vector<std::string>{"Land", "Bounce", "Sleep"}));
        EXPECT_EQ(log->entries[0].argument, "soft");
        // The next case adds its own animator to the same car. If this one stayed, both would send
        // their events to the same log.
        scene.Destroy(animator);
        Run(1, c.step);
    }
}

TEST_F(AnimatorTest, LoopingStateFiresEachPassOnce) {
    Write("Animations/Flap",
          {{"length", 0.25},
           {"events", {{{"time", 0.0}, {"name", "Down"}}, {{"time", 0.125}, {"name", "Up"}}}}});
    MakeAnimator({{"states", {{{"name", "Fly"}, {"clip", "Animations/Flap"}, {"loop", true}}}}});
    // The entering frame already sends Down, because an event at time 0 belongs to the moment the
    // state begins.
    Run(1, kStep);
    EXPECT_EQ(log->Names(), std::vector<std::string>{"Down"});
    // A pass lasts two frames: Up comes at 0.125 s, and at 0.25 s the clip wraps and sends the
    // next pass's Down. Eight frames therefore add four pairs and stop exactly on a wrap.
    Run(8, kStep);  // four passes more
    std::vector<std::string> expected{"Down"};
    for (int pass = 0; pass < 4; ++pass) {
        expected.insert(expected.end(), {"Up", "Down"});
    }
    EXPECT_EQ(log->Names(), expected);
    // From the wrap, 0.3125 s passes Up at 0.125 and the next Down at 0.25, and stops 0.0625 s
    // into the new pass, before its Up. One frame can thus send events from two passes.
    Run(1, 0.3125f);  // one frame longer than a pass
    expected.insert(expected.end(), {"Up", "Down"});
    EXPECT_EQ(log->Names(), expected);
}

TEST_F(AnimatorTest, TriggersAndClipEndsChangeState) {
    Write("Animations/Short", {{"length", 0.25}});
    // Triggers and bools are declared by name before transitions may use them; a transition with
    // an undeclared trigger makes the whole controller fail to load. The first state in the list
    // is the one entered at the start, and a from of * stands for whatever state is current.
    auto* animator = MakeAnimator({
        {"states",
         {{{"name", "Idle"}, {"loop", true}},
          {{"name", "Arrival"}, {"clip", "Animations/Short"}},
          {{"name", "Sit"}}}},
        {"triggers", {"CarArrival0"}},
        {"bools", {{"isSitting", false}}},
        {"transitions",
         {{{"from", "Idle"}, {"to", "Arrival"}, {"trigger", "CarArrival0"}},
          {{"from", "Arrival"}, {"to", "Idle"}, {"atEnd", true}},
          {{"from", "*"}, {"to", "Sit"}, {"bool", "isSitting"}, {"value", true}}}},
    });
    Run(2, kStep);
    EXPECT_EQ(animator->CurrentState(), "Idle");
    animator->SetTrigger("CarArrival0");
    Run(1, kStep);
    EXPECT_EQ(animator->CurrentState(), "Arrival");
    // Arrival's clip is 0.25 s long, so two more frames are enough to reach its end and take the
    // atEnd transition back to Idle.
    Run(2, kStep);
    EXPECT_EQ(animator->CurrentState(), "Idle");
    Run(4, kStep);  // the trigger was used up
    EXPECT_EQ(animator->CurrentState(), "Idle");
    animator->SetBool("isSitting", true);
    Run(1, kStep);
    EXPECT_EQ(animator->CurrentState(), "Sit");
    // Unlike a trigger, the bool stays true, so the condition for Sit holds in each of these
    // frames. Entering Sit again each time would keep its time at 0.125; instead it grows by three
    // more steps to 0.5.
    Run(3, kStep);  // "any state" does not leave the target for itself
    EXPECT_EQ(animator->CurrentState(), "Sit");
    // A transition takes the frame's time into the new state.
    EXPECT_EQ(animator->StateTime(), 0.5f);
}

TEST_F(AnimatorTest, BehavioursHearTheirStateEnteredAndLeft) {
    Write("Animations/Short", {{"length", 0.25}});
    auto* animator = MakeAnimator({
        {"states",
         {{{"name", "Main"}, {"loop", true}},
          {{"name", "GameStart"}, {"clip", "Animations/Short"}, {"behaviours", {"StateWatch"}}},
          {{"name", "Hidden"}}}},
        {"transitions", {{{"from", "GameStart"}, {"to", "Hidden"}, {"atEnd", true}}}},
    });
    // This must come before the first frame, which enters Main; added later, the behaviour would
    // miss that and the list would not begin with +Main.
    animator->AddBehaviour("Main", std::make_unique<StateWatch>());
    Run(1, kStep);
    EXPECT_TRUE(animator->Play("GameStart"));
    // The clip ends within these frames and Hidden follows. Hidden has no behaviour, so only
    // -GameStart is heard.
    Run(4, kStep);
    EXPECT_EQ(animator->CurrentState(), "Hidden");
    // Play changes the state at once: both calls are heard in full with no frame between them.
    animator->Play("GameStart");
    animator->Play("Main");
    EXPECT_EQ(Heard(), (std::vector<std::string>{"+Main", "-Main", "+GameStart", "-GameStart",
                                                 "+GameStart", "-GameStart", "+Main"}));
}

TEST_F(AnimatorTest, CurvesMoveChildrenAndKeepUnanimatedAxes) {
    Write("Animations/Pose",
          {{"curves",
            {{{"path", "Body"}, {"property", "localPosition.y"}, {"keys", {{0, 0}, {1, 2}}}},
             {{"path", "Body"}, {"property", "localEulerAngles.x"}, {"keys", {{0, 0}, {1, -10}}}},
             {{"path", "Body"},
              {"property", "localScale.z"},
              {"interpolation", "constant"},
              {"keys", {{0, 1}, {0.5, 3}}}},
             {{"path", "Body/Light"},
              {"property", "active"},
              {"interpolation", "constant"},
              {"keys", {{0, 1}, {0.75, 0}}}}}}});
    Engine::SceneObject* light = body->CreateChild("Light");
    // The x position of 4 and the y angle of 30 have no curve. They are set before the animator is
    // added and must survive while y and x beside them are animated.
    body->GetTransform().SetLocalPosition(glm::vec3(4.0f, 0.0f, 0.0f));
    body->GetTransform().SetLocalEulerAngles(glm::vec3(0.0f, 30.0f, 0.0f));
    MakeAnimator({{"states", {{{"name", "Pose"}, {"clip", "Animations/Pose"}}}}});
    // Halfway between the keys, y is 1 and the x angle is -5, read back as 355. The constant
    // curves jump at their keys: the scale is 3 from exactly 0.5 s, while the light stays on until
    // 0.75 s.
    Run(5, kStep);  // 0.5 s into the clip
    const Engine::Transform& transform = body->GetTransform();
    EXPECT_FLOAT_EQ(transform.LocalPosition().x, 4.0f);
    EXPECT_FLOAT_EQ(transform.LocalPosition().y, 1.0f);
    EXPECT_NEAR(transform.LocalEulerAngles().x, 355.0f, 1e-3f);
    EXPECT_NEAR(transform.LocalEulerAngles().y, 30.0f, 1e-3f);
    EXPECT_FLOAT_EQ(transform.LocalScale().z, 3.0f);
    EXPECT_TRUE(light->ActiveSelf());
    Run(2, kStep);
    EXPECT_FALSE(light->ActiveSelf());
}

TEST_F(AnimatorTest, AHeldPoseComesBackWhenSomethingElseTurnsTheObject) {
    Write("Animations/Nod", {{"curves",
                              {{{"path", "Body"},
                                {"property", "localEulerAngles.x"},
                                {"keys", {{0, 0}, {0.25, -10}}}}}}});
    MakeAnimator({{"states", {{{"name", "Nod"}, {"clip", "Animations/Nod"}}}}});
    Run(4, kStep);  // past the clip's end: the angle holds at -10
    Engine::Transform& transform = body->GetTransform();
    EXPECT_NEAR(transform.LocalEulerAngles().x, 350.0f, 1e-3f);
    // The cases run in turn on the same transform, and each sets all three angles anew. The last
    // one writes the very angle the pose holds, so it checks that the turn about y survives even
    // when x needs no correction.
    const struct {
        const char* what;
        glm::vec3 turn;
        glm::vec3 after;
    } cases[] = {
        {"the animated axis", {20, 0, 0}, {350, 0, 0}},
        {"another axis", {0, 45, 0}, {350, 45, 0}},
        {"the animated axis back to the pose's own angle", {-10, 45, 0}, {350, 45, 0}},
    };
    for (const auto& turned : cases) {
        transform.SetLocalEulerAngles(turned.turn);
        Run(1, kStep);
        const glm::vec3 euler = transform.LocalEulerAngles();
        EXPECT_NEAR(euler.x, turned.after.x, 1e-3f) << turned.what;
        EXPECT_NEAR(euler.y, turned.after.y, 1e-3f) << turned.what;
        EXPECT_NEAR(euler.z, turned.after.z, 1e-3f) << turned.what;
    }
}

TEST_F(AnimatorTest, DisabledAnimatorHoldsItsTime) {
    Write("Animations/Slide",
          {{"curves", {{{"property", "localPosition.z"}, {"keys", {{0, 0}, {1, 8}}}}}}});
    auto* animator =
        MakeAnimator({{"states", {{{"name", "Slide"}, {"clip", "Animations/Slide"}}}}});
    // Two steps after entry make 0.25 s, and 0.25 of the way from 0 to 8 is 2.
    Run(3, kStep);
    EXPECT_FLOAT_EQ(car->GetTransform().LocalPosition().z, 2.0f);
    animator->SetEnabled(false);
    // A disabled animator must not write its pose, so this position has to stay untouched through
    // the next four frames.
    car->GetTransform().SetLocalPosition(glm::vec3(0.0f, 0.0f, 50.0f));
    Run(4, kStep);
    EXPECT_FLOAT_EQ(car->GetTransform().LocalPosition().z, 50.0f);
    animator->SetEnabled(true);
    // Time goes on from 0.25 s to 0.5 s, which gives 4. Had the four disabled frames counted, the
    // clip would have reached its end at 8.
    Run(2, kStep);  // time runs again from the frame after enabling
    EXPECT_FLOAT_EQ(car->GetTransform().LocalPosition().z, 4.0f);
}

TEST_F(AnimatorTest, BadContentGivesOneErrorNamingFileAndName) {
    // The last two members are texts the single error must contain. For a fault inside a clip the
    // file is the clip's, although it is the controller that gets loaded; the name includes its
    // quotation marks as the message prints them.
    struct Case {
        const char* what;
        // "CLIP" stands for the case's clip file.
        json controller;
        json clip;
        const char* file;
        const char* name;
    };
    const json goodClip = {{"length", 1}};
    const json clipState = {{"states", {{{"name", "A"}, {"clip", "CLIP"}}}}};
    const Case cases[] = {
        {"unknown property",
         clipState,
         {{"curves", {{{"property", "localPositon.y"}, {"keys", {{0, 0}}}}}}},
         "Clip",
         "'localPositon.y'"},
        {"keys out of order",
         clipState,
         {{"curves", {{{"property", "active"}, {"keys", {{1, 0}, {0, 1}}}}}}},
         "Clip",
         "key 1"},
        {"unknown state",
         {{"states", {{{"name", "A"}}}}, {"transitions", {{{"to", "Missing"}, {"atEnd", true}}}}},
         goodClip,
         "Controller",
         "'Missing'"},
        {"unknown trigger",
         {{"states", {{{"name", "A"}}}}, {"transitions", {{{"to", "A"}, {"trigger", "Go"}}}}},
         goodClip,
         "Controller",
         "\"Go\""},
        {"unknown behaviour",
         {{"states", {{{"name", "A"}, {"behaviours", {"Nobody"}}}}}},
         goodClip,
         "Controller",
         "\"Nobody\""},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder of its own for each case: loaded files are cached by file.
        const std::string folder = "Bad" + std::to_string(index++) + "/";
        std::string controller = c.controller.dump();
        // The clip's path depends on the case's folder, so it is put into the dumped text here.
        // The 6 covers the four letters and their two quotation marks; a controller without the
        // placeholder is left as it is.
        if (auto at = controller.find("\"CLIP\""); at != std::string::npos) {
            controller.replace(at, 6, "\"" + folder + "Clip\"");
        }
        Write(folder + "Clip", c.clip);
        Write(folder + "Controller", json::parse(controller));
        Testing::LogCapture capture;
        EXPECT_EQ(Engine::AnimatorController::Load(folder + "Controller"), nullptr);
        const auto errors = capture.Errors();
        // An assertion and not an expectation, because the next lines read errors[0].
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(folder + c.file), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.name), std::string::npos) << errors[0];
    }
}

TEST_F(AnimatorTest, PlayingAnUnknownStateOrAnUnheardEventIsReportedOnce) {
    Write("Animations/Beat",
          {{"length", 0.25}, {"events", {{{"time", 0.125}, {"name", "Unheard"}}}}});
    Write("Animations/Ghost",
          {{"curves", {{{"path", "Wing"}, {"property", "active"}, {"keys", {{0, 1}}}}}}});
    Testing::LogCapture capture;
    // A clip's missing object is reported as the controller is set, when its clips are bound.
    auto* animator =
        MakeAnimator({{"states",
                       {{{"name", "Beat"}, {"clip", "Animations/Beat"}, {"loop", true}},
                        {{"name", "Ghost"}, {"clip", "Animations/Ghost"}}}}});
    EXPECT_EQ(capture.Errors().size(), 1u);
    EXPECT_FALSE(animator->Play("Nope"));
    // Beat loops every 0.25 s, and 15 steps after entry reach 1.875 s, so the unheard event comes
    // up eight times but may be logged once only.
    Run(16, kStep);
    // Playing the clip with the missing object must add no error, since it was already reported
    // when the clips were bound.
    animator->Play("Ghost");
    Run(3, kStep);
    const auto errors = capture.Errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("'Wing'"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("Animations/Ghost"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("'Nope'"), std::string::npos) << errors[1];
    EXPECT_NE(errors[1].find("Animations/Controller"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("'Unheard'"), std::string::npos) << errors[2];
    EXPECT_NE(errors[2].find("Animations/Beat"), std::string::npos) << errors[2];
}

// A pooled object is made, put away and taken out rounds later; its animator is bound as the
// object is made and must play then exactly as a copy made at that moment does.
TEST_F(AnimatorTest, AnAnimatorBoundWhenMadePlaysLaterAsAFreshCopyDoes) {
    // Makes the type names Animator and CameraPath known, which the template needs when it builds
    // its components.
    Engine::RegisterAnimationComponents();
    Write("Animations/Swing",
          {{"length", 0.5},
           {"curves",
            {{{"path", "Arm"},
              {"property", "localEulerAngles.x"},
              {"keys", {{0, -40}, {0.25, 35}, {0.5, -40}}}},
             {{"path", "Arm"}, {"property", "localPosition.y"}, {"keys", {{0, 1}, {0.5, 1.5}}}}}}});
    Write("Animations/Walker",
          {{"states", {{{"name", "Walk"}, {"clip", "Animations/Swing"}, {"loop", true}}}}});
    // The arm starts with a y angle of 45 that no curve touches, so the animated x angle has to be
    // combined with a value read from the object itself.
    const json node = {
        {"name", "Person"},
        {"children", {{{"name", "Arm"}, {"rotation", {0, 45, 0}}}}},
        {"components", {{{"type", "Animator"}, {"m_Controller", "Animations/Walker"}}}}};
    const Engine::Template person("test person", node);
    Testing::LogCapture capture;
    Engine::SceneObject* early = person.Instantiate(scene);
    ASSERT_NE(early, nullptr);
    // No frame has run yet, so the early copy is put away before it could enter its first state.
    // The seven frames that follow must leave no trace in it.
    early->SetActive(false);
    Run(7, kStep);
    Engine::SceneObject* fresh = person.Instantiate(scene);
    ASSERT_NE(fresh, nullptr);
    early->SetActive(true);
    const Engine::Transform& earlyArm = early->Find("Arm")->GetTransform();
    const Engine::Transform& freshArm = fresh->Find("Arm")->GetTransform();
    for (int frame = 0; frame < 9; ++frame) {
        SCOPED_TRACE(frame);
        // The uneven steps add up to about 0.9 s after the entering frame, so the 0.5 s loop wraps
        // on the way and most frames fall between keys.
        scene.Frame(frame % 2 == 0 ? kStep : 0.1f);
        EXPECT_EQ(early->GetComponent<Engine::Animator>()->StateTime(),
                  fresh->GetComponent<Engine::Animator>()->StateTime());
        // Compares the bytes of the two rotations, which is stricter than comparing numbers: even
        // 0 and -0 would count as different.
        EXPECT_EQ(
            std::memcmp(&earlyArm.LocalRotation(), &freshArm.LocalRotation(), sizeof(glm::quat)),
            0);
        EXPECT_EQ(earlyArm.LocalPosition(), freshArm.LocalPosition());
    }
    // The state time keeps growing past the clip's length in a looping state, so this proves that
    // the comparison went beyond the first pass.
    EXPECT_GT(early->GetComponent<Engine::Animator>()->StateTime(), 0.5f);
    EXPECT_TRUE(capture.Errors().empty());
}

TEST_F(AnimatorTest, ContentConfiguresAnimatorAndCameraPath) {
    Engine::RegisterAnimationComponents();
    Write("Animations/Spin", {{"length", 1}});
    Write("Animations/Spinner", {{"states", {{{"name", "Spin"}, {"clip", "Animations/Spin"}}}}});
    const json node = {
        {"name", "Rig"},
        {"components",
         {{{"type", "Animator"}, {"m_Controller", "Animations/Spinner"}, {"m_Speed", 2.0}},
          {{"type", "CameraPath"},
           {"m_PlayOnStart", true},
           {"m_Keys",
            {{{"m_Time", 0}, {"m_Position", {0, 0, 0}}, {"m_Rotation", {0, 0, 0}}},
             {{"m_Time", 1}, {"m_Position", {0, 0, 8}}, {"m_Rotation", {0, 90, 0}}}}}}}}};
    Engine::Template rig("test rig", node);
    Testing::LogCapture capture;
    Engine::SceneObject* root = rig.Instantiate(scene);
    ASSERT_NE(root, nullptr);
    // Both components start in the first frame and then get two steps, 0.25 s. The animator
    // doubles that to 0.5, while the camera path is a quarter through: 2 of 8 units and 22.5 of 90
    // degrees. The clip has no curves, so it does not compete for the transform.
    Run(3, kStep);
    EXPECT_TRUE(capture.Errors().empty());
    auto* animator = root->GetComponent<Engine::Animator>();
    EXPECT_EQ(animator->CurrentState(), "Spin");
    EXPECT_FLOAT_EQ(animator->StateTime(), 0.5f);
    EXPECT_FLOAT_EQ(root->GetTransform().LocalPosition().z, 2.0f);
    EXPECT_NEAR(root->GetTransform().LocalEulerAngles().y, 22.5f, 1e-3f);
}

}  // namespace
