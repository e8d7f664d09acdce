// Calls by name into Java classes, answered by registered implementations; what nobody answers
// is one clear error and no result.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bridge/JavaBridge.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Engine::Bridge::Arguments;
using Engine::Bridge::JavaClass;
using Engine::Bridge::JavaRegistry;
using Engine::Bridge::Value;

class JavaBridgeTest : public ::testing::Test {
  protected:
    JavaBridgeTest() {
        Engine::Bridge::ClassImplementation echo;
        echo.staticMethods.emplace("join", [this](const Arguments& arguments) {
            calls.push_back(arguments);
            std::string joined;
            for (const Value& value : arguments) {
                joined += std::get<std::string>(value);
            }
            return Value{joined};
        });
        echo.staticFields.emplace("answer", Value{std::int64_t{42}});
        JavaRegistry::Register("com.example.Echo", std::move(echo));
    }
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
    const Case cases[] = {{"com.example.Missing", nullptr, nullptr, "com.example.Missing"},
                          {"com.example.Echo", "split", nullptr, "split"},
                          {"com.example.Echo", nullptr, "question", "question"}};
    for (const Case& c : cases) {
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
        EXPECT_TRUE(calls.empty());
    }
    // A class that goes away after it was opened answers nothing either.
    auto echo = JavaClass::Open("com.example.Echo");
    ASSERT_TRUE(echo);
    JavaRegistry::Unregister("com.example.Echo");
    Testing::LogCapture log;
    EXPECT_FALSE(echo->CallStatic("join"));
    EXPECT_EQ(log.Errors().size(), 1u);
}

}  // namespace
