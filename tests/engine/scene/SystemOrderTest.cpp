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

}  // namespace
