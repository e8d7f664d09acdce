#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Scene.hpp"

namespace {

using Engine::SystemOrder;

// Writes its name to a shared list whenever it is called in a phase; may add another system
// the first time it begins a frame, as a service made on first use would be.
class Recorder final : public Engine::SceneSystem {
  public:
    Recorder(std::vector<std::string>& calls, std::string name, SystemOrder order,
             bool addsOne = false)
        : m_Calls(calls), m_Name(std::move(name)), m_Order(order), m_AddsOne(addsOne) {}
    SystemOrder Order() const override { return m_Order; }
    void BeginFrame(Engine::Scene& scene) override {
        m_Calls.push_back("begin " + m_Name);
        if (m_AddsOne) {
            m_AddsOne = false;
            scene.AddSystem<Recorder>(m_Calls, "late", SystemOrder::Input);
        }
    }
    void Draw(Engine::Scene&) override { m_Calls.push_back("draw " + m_Name); }

  private:
    std::vector<std::string>& m_Calls;
    std::string m_Name;
    SystemOrder m_Order;
    bool m_AddsOne;
};

TEST(SystemOrder, ServicesStepByTheirStatedOrderNotByWhenTheyWereAdded) {
    std::vector<std::string> calls;
    Engine::Scene scene;
    scene.AddSystem<Recorder>(calls, "renderer", SystemOrder::Renderer);
    scene.AddSystem<Recorder>(calls, "physics", SystemOrder::Physics, true);
    scene.AddSystem<Recorder>(calls, "input", SystemOrder::Input);
    scene.AddSystem<Recorder>(calls, "second renderer", SystemOrder::Renderer);
    scene.Frame(1.0f / 30.0f);
    // The one added while the frame began joins at its place (after the input added before
    // it) from the next phase on.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"begin input", "begin physics", "begin renderer",
                                        "begin second renderer", "draw input", "draw late",
                                        "draw physics", "draw renderer", "draw second renderer"}));
    EXPECT_NE(scene.GetSystem<Recorder>(), nullptr);
}

// An interface some services offer, as the renderer looks its sprite layer up.
class Layer {
  public:
    virtual ~Layer() = default;
};
class LayeredRecorder final : public Engine::SceneSystem, public Layer {
  public:
    explicit LayeredRecorder(SystemOrder order) : m_Order(order) {}
    SystemOrder Order() const override { return m_Order; }

  private:
    SystemOrder m_Order;
};

TEST(SystemOrder, AServiceIsFoundByItsTypeOrAnInterfaceAsTheServicesStandNow) {
    std::vector<std::string> calls;
    Engine::Scene scene;
    // Asked for before there is one: none, and the one added later is still found.
    EXPECT_EQ(scene.GetSystem<Layer>(), nullptr);
    EXPECT_EQ(scene.GetSystem<LayeredRecorder>(), nullptr);
    auto& ui = scene.AddSystem<LayeredRecorder>(SystemOrder::Ui);
    EXPECT_EQ(scene.GetSystem<Layer>(), static_cast<Layer*>(&ui));
    EXPECT_EQ(scene.GetSystem<LayeredRecorder>(), &ui);
    EXPECT_EQ(scene.GetSystem<Recorder>(), nullptr);
    // One of a lower order joins at the next frame and from then on comes first.
    auto& input = scene.AddSystem<LayeredRecorder>(SystemOrder::Input);
    auto& recorder = scene.AddSystem<Recorder>(calls, "physics", SystemOrder::Physics);
    EXPECT_EQ(scene.GetSystem<LayeredRecorder>(), &ui) << "still joining";
    EXPECT_EQ(scene.GetSystem<Recorder>(), &recorder);
    scene.Frame(1.0f / 30.0f);
    EXPECT_EQ(scene.GetSystem<LayeredRecorder>(), &input);
    EXPECT_EQ(scene.GetSystem<Layer>(), static_cast<Layer*>(&input));
    EXPECT_EQ(scene.GetSystem<Recorder>(), &recorder);
    // Each scene answers for its own services.
    Engine::Scene other;
    EXPECT_EQ(other.GetSystem<LayeredRecorder>(), nullptr);
}

}  // namespace
