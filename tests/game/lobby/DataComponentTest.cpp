/*
 * Checks the car list and the typed data assets that a data component loads from a content folder.
 * Some tests read the shipped content to keep its values in a sensible progression, others replace
 * the list in memory or point the content root at a temporary folder with chosen files. The
 * structs declare their stored members through field lists, and GetDatabase uses such a type to
 * find and fill an asset. The content root is shared by the whole process, so the fixture sets it
 * before creating the component and restores it afterwards.
 */
#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/assets/Assets.hpp"
#include "engine/particles/MinMaxGradient.hpp"
#include "engine/scene/Scene.hpp"
#include "game/lobby/DataComponent.hpp"
#include "game/lobby/UserData.hpp"
#include "tests/framework/storage/StorageFixture.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace Skarden {
namespace {

// The data assets as the Parts that read them describe them, read from the shipped content.
struct N2OSystemColor {
    Engine::MinMaxGradient In;
    Engine::MinMaxGradient Out;
    Engine::MinMaxGradient Particles;
    // The list is built on the first call and shared by later ones. The texts are the member names
    // in the stored asset, so they must follow the data and not a renaming in the code.
    static const Engine::FieldList<N2OSystemColor>& Fields() {
        static const auto fields = Engine::FieldList<N2OSystemColor>()
                                       .Field("In", &N2OSystemColor::In)
                                       .Field("Out", &N2OSystemColor::Out)
                                       .Field("Particles", &N2OSystemColor::Particles);
        return fields;
    }
};
// The asset holds a list under one named member, so the list needs this wrapper with a field list
// of its own.
struct N2OSystemEffectDatabase {
    std::vector<N2OSystemColor> N2OSystemColors;
    static const Engine::FieldList<N2OSystemEffectDatabase>& Fields() {
        static const auto fields = Engine::FieldList<N2OSystemEffectDatabase>().Field(
            "N2OSystemColors", &N2OSystemEffectDatabase::N2OSystemColors);
        return fields;
    }
};
struct ShakeCameraConfig {
    std::int32_t numberOfShakes = 2;
    glm::vec3 shakeAmount{0.0f};
    glm::vec3 rotationAmount{0.0f};
    std::int32_t speed = 100;
    double decay = 0.2;
    bool multiplyByTimeScale = true;
    // The stored names here start with a small letter, unlike those of the other assets, and must
    // be kept that way to match the data.
    static const Engine::FieldList<ShakeCameraConfig>& Fields() {
        static const auto fields =
            Engine::FieldList<ShakeCameraConfig>()
                .Field("numberOfShakes", &ShakeCameraConfig::numberOfShakes)
                .Field("shakeAmount", &ShakeCameraConfig::shakeAmount)
                .Field("rotationAmount", &ShakeCameraConfig::rotationAmount)
                .Field("speed", &ShakeCameraConfig::speed)
                .Field("decay", &ShakeCameraConfig::decay)
                .Field("multiplyByTimeScale", &ShakeCameraConfig::multiplyByTimeScale);
        return fields;
    }
};
struct CameraShakeDatabase {
    std::vector<ShakeCameraConfig> Configs;
    static const Engine::FieldList<CameraShakeDatabase>& Fields() {
        static const auto fields = Engine::FieldList<CameraShakeDatabase>().Field(
            "Configs", &CameraShakeDatabase::Configs);
        return fields;
    }
};
// A type with no shipped asset behind it. GetDatabase finds it in Database/TestDatabase.json, so
// the name of the type and the name of the file have to agree. Value starts at 0, so reading 7
// proves that the file was used.
struct TestDatabase {
    std::int32_t Value = 0;
    static const Engine::FieldList<TestDatabase>& Fields() {
        static const auto fields =
            Engine::FieldList<TestDatabase>().Field("Value", &TestDatabase::Value);
        return fields;
    }
};

// A data component created over a content folder (the shipped one unless told otherwise).
class DataComponentTest : public ::testing::Test {
  protected:
    // A test may have pointed the root at a temporary folder that is deleted by now, since locals
    // of the test body go before the fixture does. Without this the next test would look for
    // content in a removed folder.
    ~DataComponentTest() override { Engine::Assets::SetContentRoot(Testing::ContentDir()); }
    // Sets the root before adding the component, because the cars are loaded by the time
    // AddComponent returns: the tests read CarDataList without running a frame. The scene owns the
    // component, so the reference holds as long as the fixture.
    DataComponent& Create(const std::filesystem::path& content = Testing::ContentDir()) {
        Engine::Assets::SetContentRoot(content);
        return *m_Scene.CreateObject("Data")->AddComponent<DataComponent>();
    }

  private:
    Engine::Scene m_Scene;
};

// Sets just the two members that ordering depends on; the rest keep their defaults.
CarData Car(std::int32_t id, std::int32_t order) {
    CarData car;
    car.Id = id;
    car.OrderId = order;
    return car;
}

// Reduces the list to its ids in their current order, so a whole ordering can be compared at once.
std::vector<std::int32_t> Ids(const DataComponent& data) {
    std::vector<std::int32_t> ids;
    for (const CarData& car : data.CarDataList) {
        ids.push_back(car.Id);
    }
    return ids;
}

TEST_F(DataComponentTest, TheShippedCarsMakeAProgression) {
    DataComponent& data = Create();
    ASSERT_GE(data.CarDataList.size(), 16u);
    std::set<std::int32_t> ids;
    // Points into CarDataList, so the list must not be changed or sorted while these pointers are
    // in use.
    std::vector<const CarData*> byDistance;
    for (const CarData& car : data.CarDataList) {
        EXPECT_TRUE(ids.insert(car.Id).second) << "duplicate car id " << car.Id;
        EXPECT_GT(car.Mass, 0);
        EXPECT_GT(car.HorsePower, 0);
        EXPECT_GT(car.Bounds.x, 0.0f);
        EXPECT_GT(car.Bounds.y, car.Bounds.x);
        EXPECT_FALSE(car.Path.empty());
        if (car.UnlockType == UnlockType::Distance) {
            byDistance.push_back(&car);
        }
        if (car.UnlockType == UnlockType::Ads) {
            EXPECT_GT(car.UnlockValue, 0);
        }
    }
    // Ids 0 to 15 must be present, but further cars may be added without breaking the test.
    for (std::int32_t id = 0; id <= 15; ++id) {
        EXPECT_EQ(ids.count(id), 1u) << "car " << id;
    }
    ASSERT_NE(data.GetCarData(15), nullptr);
    EXPECT_EQ(data.GetCarData(15)->UnlockType, UnlockType::Exclusive);
    EXPECT_TRUE(std::any_of(data.CarDataList.begin(), data.CarDataList.end(),
                            [](const CarData& car) { return car.UnlockType == UnlockType::Ads; }));
    // Sorting by distance lets the loop below compare neighbours, whatever order the files were
    // loaded in.
    std::sort(byDistance.begin(), byDistance.end(),
              [](const CarData* a, const CarData* b) { return a->UnlockValue < b->UnlockValue; });
    ASSERT_GE(byDistance.size(), 8u);
    EXPECT_EQ(byDistance.front()->Id, 0) << "the starter car needs no distance";
    for (std::size_t i = 1; i < byDistance.size(); ++i) {
        const auto ratio = [](const CarData* car) {
            // The cast makes this a floating-point division, so small differences between cars are
            // not rounded away.
            return static_cast<double>(car->HorsePower) / car->Mass;
        };
        // Strictly less, so two cars may not share an unlock distance. The power ratio below may
        // stay equal from one car to the next, but may not drop.
        EXPECT_LT(byDistance[i - 1]->UnlockValue, byDistance[i]->UnlockValue);
        EXPECT_LE(ratio(byDistance[i - 1]), ratio(byDistance[i]))
            << "car " << byDistance[i]->Id << " is harder to reach but no livelier";
    }
}

TEST_F(DataComponentTest, GarageOrderPutsOwnedCarsFirstEachByOrderId) {
    DataComponent& data = Create();
    data.CarDataList = {Car(5, 5), Car(3, 3), Car(1, 1), Car(0, 0), Car(4, 4), Car(2, 2)};
    UserData player;
    player.UnlockCar(3);
    data.SortCarData(player);
    // A new record already owns car 0, and car 3 was unlocked above, so these two lead. The others
    // follow by order id: 1, 2, 4, 5.
    EXPECT_EQ(Ids(data), (std::vector<std::int32_t>{0, 3, 1, 2, 4, 5}));
    // A result of 1 puts the first argument later: car 1 has the smaller order id, but car 3 is
    // owned and ownership is compared first. In the next line neither car is owned and both have
    // order 1, so the result is 0 and the differing ids do not break the tie.
    EXPECT_EQ(DataComponent::Comparison(Car(1, 1), Car(3, 3), player), 1);
    EXPECT_EQ(DataComponent::Comparison(Car(1, 1), Car(2, 1), player), 0);
}

TEST_F(DataComponentTest, NextAndPreviousWrapAroundTheCurrentOrder) {
    DataComponent& data = Create();
    // Ids and positions differ on purpose: the order is 0, 3, 1, so the car after 3 is 1 and not
    // 4. After car 1 the list wraps to 0, and before car 0 it wraps to 1. Id 42 is not in the list
    // and yields 0 in both directions.
    data.CarDataList = {Car(0, 0), Car(3, 1), Car(1, 2)};
    const struct {
        std::int32_t id, next, previous;
    } cases[] = {{0, 3, 1}, {3, 1, 0}, {1, 0, 3}, {42, 0, 0}};
    for (const auto& step : cases) {
        EXPECT_EQ(data.GetNextCar(step.id), step.next) << step.id;
        EXPECT_EQ(data.GetPreviousCar(step.id), step.previous) << step.id;
    }
    // With no cars there is nothing to step to, so the id that was passed in comes back unchanged.
    data.CarDataList.clear();
    EXPECT_EQ(data.GetNextCar(3), 3);
    EXPECT_EQ(data.GetPreviousCar(3), 3);
}

TEST_F(DataComponentTest, TheShippedDataAssetsHaveTheShapeTheirReadersExpect) {
    // Capturing starts before the component exists, so errors from loading the cars count in the
    // final check as well.
    Testing::LogCapture log;
    DataComponent& data = Create();
    const auto* nitrous = data.GetDatabase<N2OSystemEffectDatabase>();
    ASSERT_NE(nitrous, nullptr) << (log.Errors().empty() ? "" : log.Errors().front());
    EXPECT_EQ(nitrous->N2OSystemColors.size(), 10u);
    const auto* shake = data.GetDatabase<CameraShakeDatabase>();
    ASSERT_NE(shake, nullptr);
    ASSERT_GE(shake->Configs.size(), 2u);
    for (const ShakeCameraConfig& config : shake->Configs) {
        EXPECT_GT(config.numberOfShakes, 0);
        EXPECT_GT(config.speed, 0);
    }
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(DataComponentTest, ADatabaseIsLoadedOnceAndAMissIsRemembered) {
    Testing::TempDir content;
    // A copy of one shipped car gives the component a valid configuration to load from the
    // temporary folder.
    Testing::Put(content / "Config" / "CarData" / "Car00.json",
                 Testing::Slurp(Testing::ContentDir() / "Config" / "CarData" / "Car00.json"));
    Testing::Put(content / "Database" / "TestDatabase.json", R"({"Value": 7})");
    DataComponent& data = Create(content.Path());
    const auto* first = data.GetDatabase<TestDatabase>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Value, 7);
    std::filesystem::remove(content / "Database" / "TestDatabase.json");
    // The file is gone, so getting the same pointer again shows that the loaded object is kept and
    // not read anew.
    EXPECT_EQ(data.GetDatabase<TestDatabase>(), first);

    Testing::LogCapture log;
    EXPECT_EQ(data.GetDatabase<CameraShakeDatabase>(), nullptr);
    // The file appears only after the first failed request. The second request still returns null
    // and logs nothing more, so a miss costs one error and one search for the life of the
    // component.
    Testing::Put(content / "Database" / "CameraShakeDatabase.json", R"({"Configs": []})");
    EXPECT_EQ(data.GetDatabase<CameraShakeDatabase>(), nullptr);
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(DataComponentTest, ABrokenCarConfigurationIsReportedAndTheOthersLoad) {
    Testing::TempDir content;
    const auto folder = content / "Config" / "CarData";
    Testing::Put(folder / "Car00.json",
                 Testing::Slurp(Testing::ContentDir() / "Config" / "CarData" / "Car00.json"));
    // Two kinds of damage: Car01 is not JSON at all, while Car02 parses but lacks required
    // members. Each gives one error and is left out of the list, so car 0 remains alone.
    Testing::Put(folder / "Car01.json", "{ not json");
    Testing::Put(folder / "Car02.json", R"({"Id": 2})");
    Testing::LogCapture log;
    DataComponent& data = Create(content.Path());
    EXPECT_EQ(Ids(data), std::vector<std::int32_t>{0});
    ASSERT_EQ(log.Errors().size(), 2u);
    EXPECT_TRUE(log.Contains("Config/CarData/Car01"));
    EXPECT_TRUE(log.Contains("missing member \"OrderId\""));
}

}  // namespace
}  // namespace Skarden
