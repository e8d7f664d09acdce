/*
 * Pins down when a scene runs the steps of its components: creation, enabling, first run, fixed,
 * per-frame and late steps, disabling and destruction. Small components write each step they get
 * to a shared event list, and the tests compare that list with the exact expected sequence after
 * activating, destroying or adding objects, often in the middle of a frame. Further tests cover
 * handles to destroyed objects, the fixed-step clock, and lookup by type and path.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/scene/Scene.hpp"

namespace {

using Events = std::vector<std::string>;

// Records every step the engine runs on it as "name:Step".
class Recorder : public Engine::Component {
  public:
    Recorder(Events& events, std::string name, int order = 0)
        : m_Events(events), m_Name(std::move(name)), m_Order(order) {}

    // Lower values get their first run earlier; the value has no effect on the order of the later
    // per-frame steps.
    int StartOrder() const override { return m_Order; }
    // Optional hooks, run after the step's own event is recorded, so whatever they cause shows up
    // behind it in the list. They are tested before the call because calling an empty
    // std::function throws.
    std::function<void()> onStart;
    std::function<void()> onFrame;

  protected:
    void OnCreate() override { Add("Create"); }
    void OnEnable() override { Add("Enable"); }
    void OnStart() override {
        Add("Start");
        if (onStart) {
            onStart();
        }
    }
    void OnFixedStep() override { Add("Fixed"); }
    void OnFrame() override {
        Add("Frame");
        if (onFrame) {
            onFrame();
        }
    }
    void OnLateFrame() override { Add("Late"); }
    void OnDisable() override { Add("Disable"); }
    void OnDestroy() override { Add("Destroy"); }

  private:
    void Add(const char* step) { m_Events.push_back(m_Name + ":" + step); }
    // A reference, so the list has to outlive the recorder: the tests declare it before the scene,
    // which is then destroyed first.
    Events& m_Events;
    std::string m_Name;
    int m_Order;
};

TEST(Lifecycle, FirstFrameRunsEveryStepInOrder) {
    Events events;
    Engine::Scene scene;
    scene.CreateObject("a")->AddComponent<Recorder>(events, "a");
    // 0.02 s is one whole fixed step, so this frame holds one of every step that a live component
    // gets.
    scene.Frame(0.02f);
    scene.Frame(0.01f);  // too short for a fixed step
    EXPECT_EQ(events, (Events{"a:Create", "a:Enable", "a:Start", "a:Fixed", "a:Frame", "a:Late",
                              "a:Frame", "a:Late"}));
}

TEST(Lifecycle, TreeCreationPrecedesEveryFirstRunAndOrderValuesComeFirst) {
    Events events;
    Engine::Scene scene;
    // Built inactive, as a loader does, then activated at once.
    auto root = std::make_unique<Engine::SceneObject>(scene, "root");
    // Inactive while it is being built, so adding components runs nothing on them yet.
    root->SetActive(false);
    root->AddComponent<Recorder>(events, "late");
    Engine::SceneObject* child = scene.CreateObject("child", root.get());
    child->AddComponent<Recorder>(events, "hub", -100);
    Engine::SceneObject* hidden = scene.CreateObject("hidden", root.get());
    hidden->SetActive(false);
    hidden->AddComponent<Recorder>(events, "hidden");
    root->SetActive(true);
    EXPECT_EQ(events, Events{}) << "nothing may run before the tree is in the scene";
    // Adopting runs Create and Enable object by object, the parent before its child. The hidden
    // object gets neither, since it is inactive itself.
    scene.Adopt(std::move(root));
    EXPECT_EQ(events, (Events{"late:Create", "late:Enable", "hub:Create", "hub:Enable"}));
    events.clear();
    scene.Frame(0.0f);
    // First runs are sorted over the whole tree, so the hub at -100 starts before its parent at 0.
    // The frame and late passes then go back to parent before child.
    EXPECT_EQ(events, (Events{"hub:Start", "late:Start", "late:Frame", "hub:Frame", "late:Late",
                              "hub:Late"}));
}

TEST(Lifecycle, ActivationCascadesAndDisabledComponentsWaitForTheirFirstRun) {
    Events events;
    Engine::Scene scene;
    Engine::SceneObject* parent = scene.CreateObject("p");
    Engine::SceneObject* child = parent->CreateChild("c");
    child->SetActive(false);
    auto* recorder = child->AddComponent<Recorder>(events, "c");
    recorder->SetEnabled(false);
    EXPECT_TRUE(events.empty());
    // An active object is enough for Create, even with the component disabled; Enable, Start and
    // the per-frame steps also need the component enabled.
    child->SetActive(true);
    scene.Frame(0.0f);
    EXPECT_EQ(events, (Events{"c:Create"}));

    events.clear();
    parent->SetActive(false);
    recorder->SetEnabled(true);  // the object is inactive: nothing runs yet
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(child->ActiveInHierarchy());
    // Now both conditions hold, and Create is not repeated.
    parent->SetActive(true);
    scene.Frame(0.0f);
    EXPECT_EQ(events, (Events{"c:Enable", "c:Start", "c:Frame", "c:Late"}));

    events.clear();
    parent->SetActive(false);
    // Disable reaches the child's component at once, without waiting for a frame.
    EXPECT_EQ(events, (Events{"c:Disable"}));
}

TEST(Lifecycle, ChangesDuringAFrameTakeEffectSafely) {
    Events events;
    Engine::Scene scene;
    Engine::SceneObject* a = scene.CreateObject("a");
    Engine::SceneObject* b = scene.CreateObject("b");
    auto* first = a->AddComponent<Recorder>(events, "a");
    b->AddComponent<Recorder>(events, "b");
    scene.Frame(0.0f);
    events.clear();

    // During a's per-frame step: destroy b, and add a new component that must wait for the
    // next frame's first-run step before any per-frame step of its own.
    bool done = false;
    // The flag makes this happen in one frame only; without it every later frame would add another
    // "n".
    first->onFrame = [&] {
        if (std::exchange(done, true)) {
            return;
        }
        scene.Destroy(b);
        scene.CreateObject("n")->AddComponent<Recorder>(events, "n");
    };
    scene.Frame(0.0f);
    // b takes no further step once it is marked for destruction, but its Disable and Destroy wait
    // until the late pass is over. The new component is created and enabled on the spot.
    EXPECT_EQ(events,
              (Events{"a:Frame", "n:Create", "n:Enable", "a:Late", "b:Disable", "b:Destroy"}));
    EXPECT_EQ(scene.FindObject("b"), nullptr);
    events.clear();
    scene.Frame(0.0f);
    EXPECT_EQ(events, (Events{"n:Start", "a:Frame", "n:Frame", "a:Late", "n:Late"}));
}

// A frame visits only the components that are live, however many sit idle around them, and
// still in creation order; one woken during a pass is visited in it when it comes later. The
// live ones sit on either side of the 64-component words the passes read at once.
TEST(Lifecycle, AmongManyIdleComponentsTheLiveOnesStepInCreationOrder) {
    Events events;
    Engine::Scene scene;
    std::vector<Engine::SceneObject*> objects;
    std::vector<Recorder*> recorders;
    // In creation order, 150 components cover two full groups of 64 (0 to 63, 64 to 127) and part
    // of a third.
    for (int i = 0; i < 150; ++i) {
        objects.push_back(scene.CreateObject(std::to_string(i)));
        recorders.push_back(objects.back()->AddComponent<Recorder>(events, std::to_string(i)));
    }
    // Gives all 150 their first run. One that is woken later in a pass can then step in that same
    // pass, where a new component would have to wait for its Start.
    scene.Frame(0.0f);
    events.clear();
    for (int i = 0; i < 150; ++i) {
        objects[static_cast<std::size_t>(i)]->SetActive(i == 3 || i == 63 || i == 64 || i == 127 ||
                                                        i == 138);
    }
    // Destroys two that are already idle, each lying between live ones, so gaps must not upset the
    // order.
    scene.Destroy(objects[5]);
    scene.Destroy(objects[65]);
    recorders[138]->SetEnabled(false);
    // Returns the names that took a per-frame step since the last call and empties the list.
    // ":Frame" is 6 characters long, so "127:Frame" becomes "127".
    auto frames = [&events] {
        Events stepped;
        for (const std::string& event : events) {
            if (event.ends_with(":Frame")) {
                stepped.push_back(event.substr(0, event.size() - 6));
            }
        }
        events.clear();
        return stepped;
    };
    scene.Frame(0.0f);
    EXPECT_EQ(frames(), (Events{"3", "63", "64", "127"}));

    bool woken = false;
    // Woken while 3 is stepping: 40 and 100 lie ahead and are reached in this pass, in creation
    // order rather than in the order of waking. 1 is already behind, so it first steps in the next
    // frame.
    recorders[3]->onFrame = [&] {
        if (!std::exchange(woken, true)) {
            objects[100]->SetActive(true);
            objects[40]->SetActive(true);
            objects[1]->SetActive(true);
        }
    };
    // And one put to sleep during the pass, later in the word being read, is not visited.
    recorders[100]->onFrame = [&] { objects[127]->SetActive(false); };
    scene.Frame(0.0f);
    EXPECT_EQ(frames(), (Events{"3", "40", "63", "64", "100"}));
    // Without clearing the hook, 100 would put 127 back to sleep before its turn came.
    recorders[100]->onFrame = nullptr;
    objects[127]->SetActive(true);
    recorders[138]->SetEnabled(true);
    scene.Destroy(objects[63]);
    scene.Frame(0.0f);
    // 63 was marked for destruction before the frame began, so it does not step in it.
    EXPECT_EQ(frames(), (Events{"1", "3", "40", "64", "100", "127", "138"}));
}

// Each records the one step of the frame its type overrides as "name:Step".
class Stepper : public Engine::Component {
  public:
    Stepper(Events& events, std::string name) : m_Events(events), m_Name(std::move(name)) {}

  protected:
    void Add(const char* step) { m_Events.push_back(m_Name + ":" + step); }

  private:
    Events& m_Events;
    std::string m_Name;
};
// The inherited constructor keeps the public access it has in Stepper, although the using stands
// in a private section, so AddComponent can still call it.
class FixedOnly : public Stepper {
    using Stepper::Stepper;
    void OnFixedStep() override { Add("Fixed"); }
};
class FrameOnly : public Stepper {
    using Stepper::Stepper;
    void OnFrame() override { Add("Frame"); }
};
class LateOnly : public Stepper {
  public:
    using Stepper::Stepper;

  protected:
    void OnLateFrame() override { Add("Late"); }
};
// Calls its base's step, as a widget built on another widget does.
class LateAndMore : public LateOnly {
    using LateOnly::LateOnly;
    // The engine makes one late call for this type; it yields "Late" from the base and then
    // "More".
    void OnLateFrame() override {
        LateOnly::OnLateFrame();
        Add("More");
    }
};
// Overrides no step and so fills the gaps between the few components that do.
class Idle : public Engine::Component {};

TEST(Lifecycle, EachComponentTakesTheStepsItsTypeOverridesAmongManyThatTakeNone) {
    Events events;
    Engine::Scene scene;
    std::vector<Engine::SceneObject*> objects;
    for (int i = 0; i < 30; ++i) {
        Engine::SceneObject* object = scene.CreateObject(std::to_string(i));
        objects.push_back(object);
        const std::string name = std::to_string(i);
        if (i == 2 || i == 21) {
            object->AddComponent<FixedOnly>(events, name);
        } else if (i == 9) {
            object->AddComponent<FrameOnly>(events, name);
        } else if (i == 14) {
            object->AddComponent<LateOnly>(events, name);
        } else if (i == 29) {
            object->AddComponent<LateAndMore>(events, name);
        } else {
            object->AddComponent<Idle>();
        }
    }
    // Sorted by step first and by creation within a step. Each frame of 0.02 s gives exactly one
    // fixed step.
    const Events all{"2:Fixed", "21:Fixed", "9:Frame", "14:Late", "29:Late", "29:More"};
    // The first frame also holds the first run, so the later ones show that the set of steps stays
    // the same afterwards.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        events.clear();
        scene.Frame(0.02f);
        EXPECT_EQ(events, all);
    }
    // A pause of the object leaves the component's steps as they were.
    objects[9]->SetActive(false);
    objects[14]->SetActive(false);
    events.clear();
    scene.Frame(0.02f);
    EXPECT_EQ(events, (Events{"2:Fixed", "21:Fixed", "29:Late", "29:More"}));
    objects[9]->SetActive(true);
    objects[14]->SetActive(true);
    events.clear();
    scene.Frame(0.02f);
    EXPECT_EQ(events, all);
}

TEST(Lifecycle, HandlesReadAsGoneAfterDestructionAndSlotReuse) {
    Events events;
    Engine::Scene scene;
    Engine::SceneObject* object = scene.CreateObject("x");
    Engine::Ref<Engine::SceneObject> handle = object;
    Engine::Ref<Recorder> component = object->AddComponent<Recorder>(events, "x");
    // Only marks the object; it and its component are still there until the frame completes.
    scene.Destroy(object);
    EXPECT_TRUE(handle) << "destruction waits for the end of the frame";
    scene.Frame(0.0f);
    EXPECT_FALSE(handle);
    EXPECT_FALSE(component);
    // A new object may take the freed slot; the old handle must not find it.
    scene.CreateObject("y");
    EXPECT_EQ(handle.Get(), nullptr);
}

TEST(Lifecycle, FixedStepsFollowScaledTimeWithACatchUpCap) {
    Events events;
    Engine::Scene scene;
    scene.CreateObject("a")->AddComponent<Recorder>(events, "a");
    // Counts the fixed steps since the last call, then clears the list so that counts do not add
    // up.
    auto fixedSteps = [&] {
        auto count = std::count(events.begin(), events.end(), "a:Fixed");
        events.clear();
        return count;
    };
    scene.Frame(0.1f);
    // 0.1 s holds five steps of 0.02 s.
    EXPECT_EQ(fixedSteps(), 5);
    scene.GetTime().SetTimeScale(0.5f);
    scene.Frame(0.1f);
    EXPECT_EQ(fixedSteps(), 2);  // 0.05 s of game time: two steps, 0.01 s carried over
    // 0.02 s at half speed is 0.01 s of game time; with the 0.01 s carried over it makes one step.
    scene.Frame(0.02f);
    EXPECT_EQ(fixedSteps(), 1);
    scene.GetTime().SetTimeScale(0.0f);
    // At scale zero no game time passes, however long the frame is.
    scene.Frame(1.0f);
    EXPECT_EQ(fixedSteps(), 0);
    scene.GetTime().SetTimeScale(1.0f);
    scene.Frame(10.0f);  // a stall: capped, not 500 steps
    EXPECT_LE(fixedSteps(), Engine::Scene::kMaxFixedStepsPerFrame);
    // Real time adds up whatever the scale or the cap: 0.1 + 0.1 + 0.02 + 1 + 10 = 11.22.
    EXPECT_FLOAT_EQ(scene.GetTime().UnscaledTimeSinceStart(), 11.22f);
}

TEST(Lifecycle, ComponentsAndChildrenAreFoundByTypeAndPath) {
    Events events;
    Engine::Scene scene;
    Engine::SceneObject* root = scene.CreateObject("Data");
    Engine::SceneObject* border = root->CreateChild("Border");
    Engine::SceneObject* tip = border->CreateChild("Tip");
    tip->AddComponent<Recorder>(events, "tip");
    // This makes Tip inactive in the hierarchy too, though its own flag is untouched. Searches
    // downwards by type then skip it unless told to include inactive objects.
    border->SetActive(false);
    EXPECT_EQ(root->Find("Border/Tip"), tip) << "inactive children are found by path";
    EXPECT_EQ(root->Find("Border/Nope"), nullptr);
    EXPECT_EQ(root->Find(""), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_NE(root->GetComponentInChildren<Recorder>(true), nullptr);
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 1u);
    EXPECT_EQ(scene.FindComponents<Recorder>().size(), 0u);
    EXPECT_EQ(scene.FindComponents<Recorder>(true).size(), 1u);
    // The search upwards begins at the object itself, and finds the component although the object
    // is inactive in the hierarchy.
    EXPECT_EQ(tip->GetComponentInParent<Recorder>(), tip->GetComponent<Recorder>());
    EXPECT_EQ(tip->Path(), "Data/Border/Tip");
}

}  // namespace
