// Calls by name into Java classes, answered by registered implementations; what nobody answers
// is one clear error and no result.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bridge/JavaBridge.hpp"
#include "engine/bridge/MessageDelivery.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Engine::Bridge::Arguments;
using Engine::Bridge::JavaClass;
using Engine::Bridge::JavaRegistry;
using Engine::Bridge::Value;

// The fixture registers one Java class before each test and takes it away after it. The "join"
// implementation captures this and writes to calls, so the registration must not outlive the
// fixture; the destructor sees to that.
class JavaBridgeTest : public ::testing::Test {
  protected:
    JavaBridgeTest() {
        Engine::Bridge::ClassImplementation echo;
        echo.staticMethods.emplace("join", [this](const Arguments& arguments) {
            calls.push_back(arguments);
            std::string joined;
            for (const Value& value : arguments) {
                // std::get throws when the value holds something other than a string, so tests may
                // pass only strings to "join".
                joined += std::get<std::string>(value);
            }
            return Value{joined};
        });
        echo.staticFields.emplace("answer", Value{std::int64_t{42}});
        JavaRegistry::Register("com.example.Echo", std::move(echo));
    }
    // One test has already unregistered this name itself, so this must also work for a name that
    // is no longer registered.
    ~JavaBridgeTest() override { JavaRegistry::Unregister("com.example.Echo"); }

    std::vector<Arguments> calls;
};

TEST_F(JavaBridgeTest, ARegisteredClassAnswersItsStaticMethodsAndFields) {
    Testing::LogCapture log;
    auto echo = JavaClass::Open("com.example.Echo");
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->CallStatic("join", {std::string("a"), std::string("b")}), Value{"ab"});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(echo->GetStatic("answer"), Value{std::int64_t{42}});
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(JavaBridgeTest, WhatNobodyAnswersIsOneErrorNamingItAndNoResult) {
    struct Case {
        const char* className;
        const char* method;
        const char* field;
        const char* named;
    };
    // Each row sets at most one of method and field. With both null, as in the first row, opening
    // the class is itself the step that must fail.
    const Case cases[] = {{"com.example.Missing", nullptr, nullptr, "com.example.Missing"},
                          {"com.example.Echo", "split", nullptr, "split"},
                          {"com.example.Echo", nullptr, "question", "question"}};
    for (const Case& c : cases) {
        // A new capture for each case keeps the count of one error from including those of earlier
        // rows.
        Testing::LogCapture log;
        auto opened = JavaClass::Open(c.className);
        if (c.method != nullptr) {
            ASSERT_TRUE(opened);
            EXPECT_FALSE(opened->CallStatic(c.method, {std::string("x")}));
        } else if (c.field != nullptr) {
            ASSERT_TRUE(opened);
            EXPECT_FALSE(opened->GetStatic(c.field));
        } else {
            EXPECT_FALSE(opened);
        }
        ASSERT_EQ(log.Errors().size(), 1u) << c.named;
        EXPECT_NE(log.Errors()[0].find(c.named), std::string::npos) << log.Errors()[0];
        // An unknown method must not end up in "join", which would have recorded its arguments
        // here.
        EXPECT_TRUE(calls.empty());
    }
    // A class that goes away after it was opened answers nothing either.
    auto echo = JavaClass::Open("com.example.Echo");
    ASSERT_TRUE(echo);
    // The handle was opened while the class was registered and is still held, so the call has to
    // notice that the implementation has gone.
    JavaRegistry::Unregister("com.example.Echo");
    Testing::LogCapture log;
    EXPECT_FALSE(echo->CallStatic("join"));
    EXPECT_EQ(log.Errors().size(), 1u);
}

// What a native reply's receiver heard.
class Heard : public Engine::Component {
  public:
    // Returning false means the message was not understood. SendMessage passes that on as false
    // but logs no error, since the object itself was found.
    bool OnMessage(std::string_view name, std::string_view argument) override {
        if (name != "OnReply") {
            return false;
        }
        messages.emplace_back(argument);
        return true;
    }
    std::vector<std::string> messages;
};

TEST(NativeMessages, ReachTheNamedObjectActiveOrNotAndWhatNobodyHearsSaysSo) {
    Engine::Scene scene;
    // SendMessage takes no scene, so the receiver's scene has to be the current one first.
    scene.MakeCurrent();
    Engine::SceneObject* receiver = scene.CreateObject("Receiver", scene.CreateObject("Root"));
    Heard* heard = receiver->AddComponent<Heard>();
    // The receiver is both a child and inactive, so a search of root or active objects alone would
    // miss it.
    receiver->SetActive(false);
    Testing::LogCapture log;
    EXPECT_TRUE(Engine::Bridge::SendMessage("Receiver", "OnReply", "{\"a\":1}"));
    EXPECT_EQ(heard->messages, std::vector<std::string>{"{\"a\":1}"});
    EXPECT_FALSE(Engine::Bridge::SendMessage("Receiver", "OnOther", "x"));
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_FALSE(Engine::Bridge::SendMessage("Nobody", "OnReply", "x"));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Nobody"), std::string::npos);
    EXPECT_EQ(heard->messages.size(), 1u);
    scene.Clear();
}

}  // namespace
