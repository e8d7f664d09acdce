/*
 * Tests the pose math of scene objects: the Euler convention and its conversion to and from
 * quaternions, world poses through a chain of parents, aiming at a point, and world values that
 * are kept between reads. Geometric results are compared within a tolerance. Where two ways of
 * computing must agree exactly, the raw bytes are compared instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/scene/Scene.hpp"

namespace {

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Transform, EulerConventionLiftsTheNoseAndTurnsClockwise) {
    // Negative x lifts a forward-facing nose; positive y turns forward towards +x (clockwise
    // seen from above); positive z rolls the right side down.
    ExpectNear(Engine::EulerToQuaternion({-10, 0, 0}) * glm::vec3(0, 0, 1),
               {0, std::sin(glm::radians(10.0f)), std::cos(glm::radians(10.0f))});
    // A quarter turn about y carries forward (+z) onto +x.
    ExpectNear(Engine::EulerToQuaternion({0, 90, 0}) * glm::vec3(0, 0, 1), {1, 0, 0});
    ExpectNear(Engine::EulerToQuaternion({0, 0, 90}) * glm::vec3(1, 0, 0), {0, 1, 0});
}

TEST(Transform, EulerAnglesRoundTripInTheZxyOrder) {
    // The angles lie between 0 and 360, the range in which the way back answers: 350, not -10. x
    // stays off 90, where y and z turn about the same axis and cannot be told apart.
    const glm::vec3 cases[] = {{10, 20, 30}, {350, 45, 5}, {80, 270, 120}, {0, 0, 0}};
    for (const glm::vec3& euler : cases) {
        glm::quat rotation = Engine::EulerToQuaternion(euler);
        glm::vec3 back = Engine::QuaternionToEuler(rotation);
        // Compare rotations, not numbers: equal rotations may have different angle triples.
        glm::quat again = Engine::EulerToQuaternion(back);
        // q and -q are the same rotation, so the dot product may be 1 or -1.
        EXPECT_NEAR(std::abs(glm::dot(rotation, again)), 1.0f, 1e-5f);
        ExpectNear(back, euler, 1e-2f);
    }
    // z is applied first, then x, then y.
    glm::quat composed = Engine::EulerToQuaternion({0, 90, 0}) *
                         Engine::EulerToQuaternion({90, 0, 0}) *
                         Engine::EulerToQuaternion({0, 0, 90});
    EXPECT_NEAR(std::abs(glm::dot(composed, Engine::EulerToQuaternion({90, 90, 90}))), 1.0f, 1e-5f);
}

TEST(Transform, EulerToQuaternionIsTheProductOfItsAxisTurnsBitForBit) {
    // Zero angles (of either sign) take a shortcut; the result must not move by a bit.
    auto product = [](const glm::vec3& d) {
        // Quaternion products apply from right to left: z first, then x, then y.
        return glm::angleAxis(glm::radians(d.y), glm::vec3(0, 1, 0)) *
               glm::angleAxis(glm::radians(d.x), glm::vec3(1, 0, 0)) *
               glm::angleAxis(glm::radians(d.z), glm::vec3(0, 0, 1));
    };
    // Covers no, one, two and three zero angles, zeros of either sign, and 1e-30, which is tiny
    // but not zero.
    const glm::vec3 cases[] = {{0, 0, 0},      {-0.0f, 0, -0.0f}, {25, 0, 0},
                               {0, -17.5f, 0}, {0, 0, 359.9f},    {-0.0f, 90, 0},
                               {1e-30f, 0, 0}, {10, 20, 30},      {-45, 0, 180}};
    for (const glm::vec3& degrees : cases) {
        const glm::quat ours = Engine::EulerToQuaternion(degrees);
        const glm::quat expected = product(degrees);
        // Compares bytes because == treats 0.0 and -0.0 as equal.
        EXPECT_EQ(std::memcmp(&ours, &expected, sizeof ours), 0)
            << degrees.x << " " << degrees.y << " " << degrees.z;
    }
}

TEST(Transform, WorldPoseGoesThroughTheParentChain) {
    Engine::Scene scene;
    Engine::SceneObject* parent = scene.CreateObject("parent");
    parent->GetTransform().SetLocalPosition({10, 0, 0});
    parent->GetTransform().SetLocalEulerAngles({0, 90, 0});
    parent->GetTransform().SetLocalScale({2, 2, 2});
    Engine::SceneObject* child = parent->CreateChild("child");
    child->GetTransform().SetLocalPosition({0, 0, 1});

    // The child's (0, 0, 1) is doubled by the parent's scale, turned onto +x and moved by (10, 0,
    // 0), which gives (12, 0, 0).
    ExpectNear(child->GetTransform().Position(), {12, 0, 0});
    ExpectNear(child->GetTransform().Forward(), {1, 0, 0});
    ExpectNear(child->GetTransform().LossyScale(), {2, 2, 2});

    // The way back: less the parent's position this is (0, 4, 0), the turn about y leaves it
    // alone, and halving it for the scale gives (0, 2, 0).
    child->GetTransform().SetPosition({10, 4, 0});
    ExpectNear(child->GetTransform().LocalPosition(), {0, 2, 0});
    glm::mat4 roundTrip =
        child->GetTransform().WorldToLocal() * child->GetTransform().LocalToWorld();
    // A matrix times its inverse is the identity; glm indexes the column first, then the row.
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            EXPECT_NEAR(roundTrip[c][r], c == r ? 1.0f : 0.0f, 1e-5f);
        }
    }
    ExpectNear(child->GetTransform().InverseTransformPoint(child->GetTransform().Position()),
               {0, 0, 0});

    // Reparenting keeps the world pose by default.
    glm::vec3 before = child->GetTransform().Position();
    // The parent's scale of 2 no longer applies, so the local scale grows from 1 to 2 to keep the
    // world size.
    child->SetParent(nullptr);
    ExpectNear(child->GetTransform().Position(), before);
    ExpectNear(child->GetTransform().LocalScale(), {2, 2, 2});
}

TEST(Transform, LookAtPointsForwardAtTheTarget) {
    Engine::Scene scene;
    Engine::Transform& camera = scene.CreateObject("camera")->GetTransform();
    camera.SetPosition({0, 5, -10});
    camera.LookAt({0, 5, 10});
    ExpectNear(camera.Forward(), {0, 0, 1});
    // The target is level with the camera and off to +x, so this is a pure turn about y and up
    // must stay (0, 1, 0).
    camera.LookAt({10, 5, -10});
    ExpectNear(camera.Forward(), {1, 0, 0});
    ExpectNear(camera.Up(), {0, 1, 0});
    camera.LookAt({0, 100, -10});  // straight up: no NaN
    // Here the view runs along the up axis, and a cross product of the two is zero and cannot be
    // normalized, so the case needs its own handling.
    ExpectNear(camera.Forward(), {0, 1, 0});
}

// Kept world values must follow every change above them: a chain read (so its values kept)
// before each change matches, bit for bit, a chain that went through the same changes unread.
TEST(Transform, KeptWorldValuesFollowEveryChangeAboveThem) {
    // Three nested objects, plus a separate root that later takes over the middle one. The scene
    // owns them, so a Chain must not be used after its scene is gone.
    struct Chain {
        Engine::SceneObject* root;
        Engine::SceneObject* middle;
        Engine::SceneObject* leaf;
        Engine::SceneObject* other;
    };
    // Gives each scene the same starting chain through the same calls in the same order; the
    // comparison bit for bit relies on that. The turned, unevenly scaled middle makes the leaf's
    // world values depend on everything above it.
    auto make = [](Engine::Scene& scene) {
        Chain chain{scene.CreateObject("root"), nullptr, nullptr, scene.CreateObject("other")};
        chain.middle = chain.root->CreateChild("middle");
        chain.leaf = chain.middle->CreateChild("leaf");
        chain.root->GetTransform().SetLocalPosition({1, 2, 3});
        chain.middle->GetTransform().SetLocalEulerAngles({10, 20, 30});
        chain.middle->GetTransform().SetLocalScale({1, 2, 3});
        chain.leaf->GetTransform().SetLocalPosition({0.5f, -1, 2});
        chain.other->GetTransform().SetLocalEulerAngles({0, 45, 0});
        return chain;
    };
    // The changes build on each other, so their order matters: turning the other root reaches the
    // middle only after the middle has moved under it. Together they cover local and world
    // setters, aiming, and reparenting with and without keeping the pose.
    const std::pair<const char*, std::function<void(const Chain&)>> changes[] = {
        {"root moves",
         [](const Chain& c) {
             c.root->GetTransform().SetLocalPosition({4, 5, 6});
         }},
        {"root turns",
         [](const Chain& c) {
             c.root->GetTransform().SetLocalEulerAngles({0, 90, 10});
         }},
        {"root grows",
         [](const Chain& c) {
             c.root->GetTransform().SetLocalScale({2, 1, 1});
         }},
        {"middle placed in the world",
         [](const Chain& c) {
             c.middle->GetTransform().SetPosition({-3, 0, 7});
         }},
        {"middle turned in the world",
         [](const Chain& c) {
             c.middle->GetTransform().SetEulerAngles({5, 0, 0});
         }},
        {"middle goes under another parent", [](const Chain& c) { c.middle->SetParent(c.other); }},
        {"the new parent turns",
         [](const Chain& c) {
             c.other->GetTransform().SetLocalEulerAngles({0, -30, 0});
         }},
        {"leaf looks at a point",
         [](const Chain& c) {
             c.leaf->GetTransform().LookAt({9, 9, 9});
         }},
        {"leaf goes under the root, keeping its local values",
         [](const Chain& c) { c.leaf->SetParent(c.root, false); }},
        {"leaf leaves its parent, keeping its pose",
         [](const Chain& c) { c.leaf->SetParent(nullptr); }},
    };
    // Suited to the vectors, quaternions and matrices passed here, which consist of floats alone,
    // so no padding bytes enter the comparison.
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    Engine::Scene readScene;
    const Chain read = make(readScene);
    // The read chain lives through the whole loop and gets one more change per round, while a new
    // chain catches up from the start each time.
    for (std::size_t done = 0; done < std::size(changes); ++done) {
        // Reads every kind of world value on all four objects, so that each has something kept
        // that the next change could leave stale.
        for (Engine::SceneObject* object : {read.root, read.middle, read.leaf, read.other}) {
            const Engine::Transform& transform = object->GetTransform();
            (void)transform.LocalToWorld();
            (void)transform.WorldToLocal();
            (void)transform.Position();
            (void)transform.Rotation();
            (void)transform.LossyScale();
        }
        changes[done].second(read);
        Engine::Scene freshScene;
        const Chain fresh = make(freshScene);
        // Replays everything up to and including the current change, with no reads by the test in
        // between. In round 2 (done = 2) that is the root's move, turn and growth.
        for (std::size_t i = 0; i <= done; ++i) {
            changes[i].second(fresh);
        }
        // Only these two ever have a parent, so only they can hold values made stale by a change
        // above them.
        const std::pair<Engine::SceneObject*, Engine::SceneObject*> pairs[] = {
            {read.middle, fresh.middle}, {read.leaf, fresh.leaf}};
        for (const auto& [kept, unread] : pairs) {
            const Engine::Transform& a = kept->GetTransform();
            const Engine::Transform& b = unread->GetTransform();
            // Names the change and the object in a failure, for example "root turns, leaf".
            const std::string where = std::string(changes[done].first) + ", " + kept->Name();
            EXPECT_TRUE(same(a.Position(), b.Position())) << where;
            EXPECT_TRUE(same(a.Rotation(), b.Rotation())) << where;
            EXPECT_TRUE(same(a.LossyScale(), b.LossyScale())) << where;
            EXPECT_TRUE(same(a.LocalToWorld(), b.LocalToWorld())) << where;
            EXPECT_TRUE(same(a.WorldToLocal(), b.WorldToLocal())) << where;
            EXPECT_TRUE(
                same(a.InverseTransformPoint({1, 1, 1}), b.InverseTransformPoint({1, 1, 1})))
                << where;
        }
    }
}
}  // namespace
