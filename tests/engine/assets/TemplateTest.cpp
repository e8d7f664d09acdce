/*
 * Tests how JSON templates become scene objects: fields are read by name, references are resolved
 * within each copy or scene, nested templates are built in, and an instance can change what its
 * template set. Each test writes content files to a temporary root, loads them through Assets and
 * instantiates them into a scene. Faults in the content are expected in two places, as a count
 * returned to the caller and as logged errors. The test components here exist to offer fields of
 * various kinds and to record the order of their callbacks.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/Assets.hpp"
#include "engine/assets/ComponentTypes.hpp"
#include "engine/assets/Template.hpp"
#include "engine/scene/Scene.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace {

// Both test components append to this one list, so it shows the order of callbacks across objects.
// It outlives each test and is cleared in SetUp.
std::vector<std::string> g_Steps;

// Not a component: having its own Fields lets it be read from a nested JSON object inside a
// component's field.
struct Tuning {
    float power = 0.0f;
    std::vector<int> levels;
    // The table ties each JSON name to a member and is built once, on the first call. A key in the
    // content that has no entry here is reported as an unknown field.
    static const Engine::FieldList<Tuning>& Fields() {
        static const Engine::FieldList<Tuning> fields = Engine::FieldList<Tuning>()
                                                            .Field("power", &Tuning::power)
                                                            .Field("levels", &Tuning::levels);
        return fields;
    }
};

class Wheel : public Engine::Component {
  public:
    static const Engine::FieldList<Wheel>& Fields() {
        static const Engine::FieldList<Wheel> fields =
            Engine::FieldList<Wheel>().Field("m_Radius", &Wheel::m_Radius);
        return fields;
    }
    float m_Radius = 0.0f;

  protected:
    void OnCreate() override { g_Steps.push_back("create " + Owner().Name()); }
    void OnStart() override { g_Steps.push_back("start " + Owner().Name()); }
};

// Has one field of each kind the tests need: text, whole number, vector, reference to an object,
// list of references to components, and nested struct.
class Body : public Engine::Component {
  public:
    static const Engine::FieldList<Body>& Fields() {
        static const Engine::FieldList<Body> fields = Engine::FieldList<Body>()
                                                          .Field("m_Name", &Body::m_Name)
                                                          .Field("m_Count", &Body::m_Count)
                                                          .Field("m_Offset", &Body::m_Offset)
                                                          .Field("m_Front", &Body::m_Front)
                                                          .Field("m_Wheels", &Body::m_Wheels)
                                                          .Field("m_Tuning", &Body::m_Tuning);
        return fields;
    }
    std::string m_Name;
    int m_Count = 0;
    glm::vec3 m_Offset{0.0f};
    Engine::Ref<Engine::SceneObject> m_Front;
    // These refer to components, not objects: the content names an object and, where it has
    // several wheels, the position of the one meant.
    std::vector<Engine::Ref<Wheel>> m_Wheels;
    Tuning m_Tuning;

  protected:
    void OnCreate() override { g_Steps.push_back("create " + Owner().Name()); }
    void OnStart() override { g_Steps.push_back("start " + Owner().Name()); }
};

class TemplateFixture : public ::testing::Test {
  protected:
    // The type registry is global, so registering once for the whole suite is enough. The names
    // given here are what the content writes as type.
    static void SetUpTestSuite() {
        Engine::ComponentTypes::Global().Register<Wheel>("Test.Wheel");
        Engine::ComponentTypes::Global().Register<Body>("Test.Body");
    }
    void SetUp() override {
        Engine::Assets::SetContentRoot(m_Content.Path());
        g_Steps.clear();
    }
    void TearDown() override { Engine::Assets::SetContentRoot(Testing::ContentDir()); }

    // Takes the file name with its extension, while LoadTemplate is given the same path without
    // it.
    void Write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories((m_Content / path).parent_path());
        std::ofstream(m_Content / path) << text;
    }

    Testing::TempDir m_Content;
    // Declared after the folder, so the scene is destroyed before the folder is.
    Engine::Scene m_Scene;
};

constexpr const char* kWheel =
    R"({"name": "Wheel", "components": [{"type": "Test.Wheel", "m_Radius": 0.4}]})";

// Both wheels come from the same template, and the values written beside the template name replace
// its own, so each has a name and place of its own. The references on the root name objects that
// are listed further down.
constexpr const char* kCar = R"({
  "name": "Car", "position": [1, 2, 3], "rotation": [0, 90, 0],
  "components": [{"type": "Test.Body", "m_Name": "car", "m_Count": 4, "m_Offset": [0, 1, 0],
                  "m_Front": {"ref": "Front"},
                  "m_Wheels": [{"ref": "Front"}, {"ref": "Rear"}],
                  "m_Tuning": {"power": 800, "levels": [1, 2]}}],
  "children": [
    {"template": "Prefabs/Wheel", "name": "Front", "position": [0, 0, 1.5]},
    {"template": "Prefabs/Wheel", "name": "Rear", "active": false, "position": [0, 0, -1.5]}
  ]
})";

TEST_F(TemplateFixture, InstantiationCopiesTheTreeResolvesReferencesAndKeepsActiveStates) {
    Write("Prefabs/Wheel.json", kWheel);
    Write("Prefabs/Car.json", kCar);
    auto car = Engine::Assets::LoadTemplate("Prefabs/Car");
    ASSERT_NE(car, nullptr);

    Testing::LogCapture capture;
    int problems = 0;
    Engine::SceneObject* first = car->Instantiate(m_Scene, nullptr, problems);
    // The second copy shows that nothing is shared between the two: its m_Front must be a
    // different object from the first one's.
    Engine::SceneObject* second = car->Instantiate(m_Scene, nullptr, problems);
    EXPECT_EQ(problems, 0);
    EXPECT_TRUE(capture.Errors().empty());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    auto* body = first->GetComponent<Body>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->m_Name, "car");
    EXPECT_EQ(body->m_Count, 4);
    EXPECT_EQ(body->m_Offset, glm::vec3(0, 1, 0));
    EXPECT_EQ(body->m_Front.Get(), first->Find("Front")) << "references point into this copy";
    ASSERT_EQ(body->m_Wheels.size(), 2u);
    // The reference names an object, but the field wants a Wheel, so it resolves to that object's
    // component. This works for Rear even though it is inactive.
    EXPECT_EQ(body->m_Wheels[1].Get(), first->Find("Rear")->GetComponent<Wheel>());
    EXPECT_FLOAT_EQ(body->m_Wheels[0]->m_Radius, 0.4f);
    EXPECT_FLOAT_EQ(body->m_Tuning.power, 800.0f);
    EXPECT_EQ(body->m_Tuning.levels, (std::vector<int>{1, 2}));
    EXPECT_NE(second->GetComponent<Body>()->m_Front.Get(), body->m_Front.Get());

    EXPECT_FALSE(first->Find("Rear")->ActiveSelf());
    EXPECT_TRUE(first->Find("Front")->ActiveInHierarchy());
    // The car stands at x = 1 and is turned 90 degrees about y, which points its z axis along x.
    // The wheel's local z of 1.5 therefore ends up at x = 1 + 1.5 = 2.5.
    EXPECT_NEAR(first->Find("Front")->GetTransform().Position().x, 2.5f, 1e-5f);

    // Creation of both copies (the inactive wheel excepted) before any first run.
    m_Scene.Frame(0.0f);
    // Within a copy the parent comes before its child, and the first copy is finished before the
    // second begins. The starts follow in the same order, but only once a frame runs.
    std::vector<std::string> expected = {"create Car", "create Front", "create Car", "create Front",
                                         "start Car",  "start Front",  "start Car",  "start Front"};
    EXPECT_EQ(g_Steps, expected);
}

TEST_F(TemplateFixture, ContentProblemsNameTheFileTheObjectAndTheFault) {
    // The message is a part of the expected error text; the path Prefabs/Bad is looked for in each
    // case besides.
    struct Case {
        const char* name;
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {"syntax", R"({"name": "X", )", "Prefabs/Bad.json"},
        {"unknown type", R"({"name": "X", "components": [{"type": "Nope"}]})",
         "object 'X': unknown component type 'Nope'"},
        {"unknown field", R"({"name": "X", "components": [{"type": "Test.Wheel", "m_Size": 1}]})",
         "unknown field 'm_Size'"},
        {"wrong kind", R"({"name": "X", "components": [{"type": "Test.Body", "m_Count": "four"}]})",
         "field 'm_Count': expected a whole number"},
        {"broken ref",
         R"({"name": "X", "components": [{"type": "Test.Body", "m_Front": {"ref": "Gone"}}]})",
         "reference 'Gone' points to no object under 'X'"},
        {"no such component",
         R"({"name": "X", "components": [{"type": "Test.Wheel"},
             {"type": "Test.Body", "m_Wheels": [{"ref": "", "component": 1}]}]})",
         "object 'X' has no component of the referenced type at position 1"},
        {"missing template", R"({"name": "X", "children": [{"template": "Prefabs/None"}]})",
         "Missing resource 'Prefabs/None'"},
        {"self nesting", R"({"name": "X", "children": [{"template": "Prefabs/Bad"}]})",
         "nests too deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases write to the same path, so without this a later case could get the template
        // cached from an earlier one.
        Engine::Assets::ClearCache();
        Write("Prefabs/Bad.json", c.json);
        Testing::LogCapture capture;
        auto bad = Engine::Assets::LoadTemplate("Prefabs/Bad");
        // A text that cannot be parsed gives no template at all, while other faults may show only
        // when the template is built. Both ways end at the same checks of the log.
        if (bad != nullptr) {
            int problems = 0;
            Engine::SceneObject* made = bad->Instantiate(m_Scene, nullptr, problems);
            EXPECT_NE(made, nullptr) << "the rest of the template is still built";
            EXPECT_GE(problems, 1);
        }
        ASSERT_FALSE(capture.Errors().empty());
        EXPECT_TRUE(capture.Contains(c.message)) << capture.Errors().front();
        EXPECT_TRUE(capture.Contains("Prefabs/Bad")) << capture.Errors().front();
    }
}

TEST_F(TemplateFixture, ABrokenReferenceInAListIsReportedAndTheRestKept) {
    Write("Prefabs/Wheel.json", kWheel);
    Write("Prefabs/Car.json", R"({"name": "Car",
      "components": [{"type": "Test.Body", "m_Wheels": [{"ref": "Front"}, {"ref": "Gone"}]}],
      "children": [{"template": "Prefabs/Wheel", "name": "Front"}]})");
    Testing::LogCapture capture;
    int problems = 0;
    // The list has two entries and the second one is broken. Items count from 0, so the message
    // says item 1, and the entry is left out and not kept as an empty reference: one wheel
    // remains.
    Engine::SceneObject* car =
        Engine::Assets::LoadTemplate("Prefabs/Car")->Instantiate(m_Scene, nullptr, problems);
    EXPECT_EQ(problems, 1);
    ASSERT_EQ(capture.Errors().size(), 1u);
    EXPECT_TRUE(capture.Contains("item 1: reference 'Gone'"));
    ASSERT_EQ(car->GetComponent<Body>()->m_Wheels.size(), 1u);
    EXPECT_EQ(car->GetComponent<Body>()->m_Wheels[0].Get(),
              car->Find("Front")->GetComponent<Wheel>());
}

TEST_F(TemplateFixture, AReferenceCountsAmongComponentsOfTheSameType) {
    Write("Prefabs/Pair.json", R"({"name": "Pair",
      "components": [{"type": "Test.Wheel", "m_Radius": 0.3}, {"type": "Test.Wheel", "m_Radius": 0.5},
                     {"type": "Test.Body", "m_Wheels": [{"ref": ""}, {"ref": "", "component": 1},
                                                        {"ref": "", "component": 0}]}]})");
    Testing::LogCapture capture;
    Engine::SceneObject* pair = Engine::Assets::LoadTemplate("Prefabs/Pair")->Instantiate(m_Scene);
    ASSERT_NE(pair, nullptr);
    EXPECT_TRUE(capture.Errors().empty());
    const auto& wheels = pair->GetComponent<Body>()->m_Wheels;
    // The component number counts wheels only, from 0, and 0 is also what a reference without a
    // number means. So the three entries give the wheels with 0.3, 0.5 and 0.3 again, the last
    // being the same component as the first.
    ASSERT_EQ(wheels.size(), 3u);
    EXPECT_FLOAT_EQ(wheels[0]->m_Radius, 0.3f);
    EXPECT_FLOAT_EQ(wheels[1]->m_Radius, 0.5f);
    EXPECT_EQ(wheels[2].Get(), wheels[0].Get());
}

TEST_F(TemplateFixture, ScenesReferenceAcrossRootsAndFoldersListInOrder) {
    Write("Prefabs/Wheel.json", kWheel);
    // The camera comes first and refers to a child of the car listed after it, so references can
    // be resolved only when all the roots have been made.
    Write("Scenes/Test.json", R"({"objects": [
        {"name": "Camera", "components": [{"type": "Test.Body", "m_Front": {"ref": "Car/Front"}}]},
        {"name": "Car", "children": [{"template": "Prefabs/Wheel", "name": "Front"}]}]})");
    auto scene = Engine::Assets::LoadTemplate("Scenes/Test");
    ASSERT_NE(scene, nullptr);
    // Returns the number of problems, so 0 means that every reference was found.
    EXPECT_EQ(scene->InstantiateScene(m_Scene), 0);
    ASSERT_EQ(m_Scene.RootCount(), 2u);
    EXPECT_EQ(m_Scene.Root(0)->GetComponent<Body>()->m_Front.Get(),
              m_Scene.FindObject("Car")->Find("Front"));
    EXPECT_TRUE(m_Scene.Root(1)->ActiveInHierarchy());

    // Written in reverse, so that the sorted result cannot come from the order of writing. The
    // listed paths have no extension and can be passed on to the loading functions.
    Write("Config/CarData/Car1.json", "{}");
    Write("Config/CarData/Car0.json", "{}");
    EXPECT_EQ(Engine::Assets::ListFolder("Config/CarData"),
              (std::vector<std::string>{"Config/CarData/Car0", "Config/CarData/Car1"}));
    Testing::LogCapture capture;
    // A path that leads out of the content root is refused, and a folder that does not exist gives
    // an empty list. Each logs one error, hence the two below.
    EXPECT_FALSE(Engine::Assets::LoadText("../outside").has_value());
    EXPECT_TRUE(Engine::Assets::ListFolder("Nowhere").empty());
    EXPECT_EQ(capture.Errors().size(), 2u);
}

TEST_F(TemplateFixture, AnInstanceSetsTheFieldsOfItsTemplatesComponentsAndAddsNewOnes) {
    Write("Prefabs/Rig.json", R"({"name": "Rig", "components": [
        {"type": "Test.Body", "m_Name": "rig", "m_Count": 2}]})");
    // The instance lists a Body, which its template already has, so the fields given here are set
    // on that one and the others stay. The template has no Wheel, so that one is added. The
    // reference to Car reaches another root of the scene.
    Write("Scenes/Test.json", R"({"objects": [
        {"name": "Car"},
        {"template": "Prefabs/Rig", "name": "Rig", "components": [
            {"type": "Test.Body", "m_Count": 5, "m_Front": {"ref": "Car"}},
            {"type": "Test.Wheel", "m_Radius": 0.3}]}]})");
    ASSERT_EQ(Engine::Assets::LoadTemplate("Scenes/Test")->InstantiateScene(m_Scene), 0);
    Engine::SceneObject* rig = m_Scene.FindObject("Rig");
    // Exactly one Body proves that the template's component was changed and no second one was
    // added beside it.
    ASSERT_EQ(rig->GetComponents<Body>().size(), 1u);
    const Body* body = rig->GetComponent<Body>();
    EXPECT_EQ(body->m_Name, "rig");  // kept from the template
    EXPECT_EQ(body->m_Count, 5);
    EXPECT_EQ(body->m_Front.Get(), m_Scene.FindObject("Car"));
    ASSERT_NE(rig->GetComponent<Wheel>(), nullptr);
    EXPECT_FLOAT_EQ(rig->GetComponent<Wheel>()->m_Radius, 0.3f);
    // A node that is not an instance still adds what it lists.
    Write("Prefabs/Twice.json", R"({"name": "Twice", "components": [
        {"type": "Test.Wheel"}, {"type": "Test.Wheel"}]})");
    EXPECT_EQ(Engine::Assets::LoadTemplate("Prefabs/Twice")
                  ->Instantiate(m_Scene)
                  ->GetComponents<Wheel>()
                  .size(),
              2u);
}

TEST_F(TemplateFixture, AnInstanceListingATypeSeveralTimesSetsTheTemplatesInOrderThenAdds) {
    Write("Prefabs/Two.json", R"({"name": "Two", "components": [
        {"type": "Test.Wheel", "m_Radius": 0.1}, {"type": "Test.Wheel", "m_Radius": 0.2}]})");
    Write("Scenes/Test.json", R"({"objects": [{"template": "Prefabs/Two", "components": [
        {"type": "Test.Wheel", "m_Radius": 1}, {"type": "Test.Wheel"},
        {"type": "Test.Wheel", "m_Radius": 3}]}]})");
    ASSERT_EQ(Engine::Assets::LoadTemplate("Scenes/Test")->InstantiateScene(m_Scene), 0);
    // The listed wheels are paired with the template's by position. The first turns 0.1 into 1,
    // the second sets no field and leaves 0.2, and the third finds no partner and is added with 3.
    std::vector<float> radii;
    // The instance gives no name of its own, so it is found under the one from its template.
    for (const Wheel* wheel : m_Scene.FindObject("Two")->GetComponents<Wheel>()) {
        radii.push_back(wheel->m_Radius);
    }
    EXPECT_EQ(radii, (std::vector<float>{1.0f, 0.2f, 3.0f}));
}

TEST_F(TemplateFixture, AsynchronousRequestsCompleteWhenPolled) {
    // The last escape ends at the h because that is no hex digit; a text starting with a digit or
    // with a to f would be drawn into it.
    Write("Config/Text.txt", "\xEF\xBB\xBFhello");
    auto request = Engine::Assets::LoadTextAsync("Config/Text");
    // A request is not finished before PollRequests has been called, so the caller has to poll
    // before it reads the text.
    EXPECT_FALSE(request->IsDone());
    Engine::Assets::PollRequests();
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->Text(), "hello") << "the byte-order mark is dropped";
}

}  // namespace
