#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/assets/Assets.hpp"
#include "engine/assets/FieldCodec.hpp"
#include "framework/core/Log.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "framework/core/UtilityText.hpp"
#include "game/lobby/CarData.hpp"

namespace Skarden {

class UserData;

// The game's read-only data: every car configuration, loaded once when the component is
// created, and the data assets under "Database/", loaded on first request and cached by type.
class DataComponent : public QuorvelFramework::Runtime::QuorvelFrameworkComponent {
  public:
    static constexpr std::string_view CarDataFolder = "Config/CarData";
    static constexpr std::string_view DatabaseFolder = "Database/";

    // Every car configuration: in the resource system's order after creation, in garage
    // order after SortCarData.
    std::vector<CarData> CarDataList;

    // The shared looks of the lobby's widgets (the UI draws colours, so a look is its colour):
    // the texts of a disabled upgrade button (its pictures turn grey), and the outline of an
    // upgrade's price when it is disabled or enabled.
    //   {"type": "DataComponent", "DisableButtonMaterial": [0.72, 0.74, 0.78, 1]}
    glm::vec4 DisableButtonMaterial{0.72f, 0.74f, 0.78f, 1.0f};
    glm::vec4 DisableCostFontMaterial{0.2f, 0.21f, 0.24f, 1.0f};
    glm::vec4 EnableCostFontMaterial{0.48f, 0.22f, 0.0f, 1.0f};
    static const Engine::FieldList<DataComponent>& Fields();

    // The first configuration with the id, or null.
    const CarData* GetCarData(std::int32_t id) const;
    // Garage order for the player: owned cars first, each group by OrderId (not stable).
    void SortCarData(const UserData& player);
    // -1, 0 or +1: owned before not owned, then by OrderId.
    static std::int32_t Comparison(const CarData& a, const CarData& b, const UserData& player);
    // The id after (before) the given one in the current order, wrapping around; the first
    // car's id when the id is not in the list; the id itself when the list is empty.
    std::int32_t GetNextCar(std::int32_t id) const;
    std::int32_t GetPreviousCar(std::int32_t id) const;

    // The data asset "Database/" + T's simple name, read through T's field list
    // (`static const Engine::FieldList<T>& Fields()`); null when it is missing or not of T's
    // shape (an error line names it). Loaded once; a miss is remembered too.
    template <class T>
    const T* GetDatabase() {
        auto cached = m_ScriptableObjectDatabase.find(std::type_index(typeid(T)));
        if (cached != m_ScriptableObjectDatabase.end()) {
            return static_cast<const T*>(cached->second.get());
        }
        std::shared_ptr<const T> asset = LoadDatabase<T>();
        m_ScriptableObjectDatabase.emplace(std::type_index(typeid(T)), asset);
        return asset.get();
    }

  protected:
    void OnCreate() override;

  private:
    template <class T>
    static std::shared_ptr<const T> LoadDatabase() {
        std::string name = QuorvelFramework::Runtime::Utility::Text::GetFullName<T>();
        name.erase(0, name.rfind('.') + 1);
        const std::string path = std::string(DatabaseFolder) + name;
        auto json = Engine::Assets::LoadJson(path);
        if (!json) {
            return nullptr;
        }
        auto asset = std::make_shared<T>();
        std::string error;
        if (!T::Fields().Read(*asset, *json, Engine::FieldContext{}, error)) {
            QuorvelFramework::Log::Error("Data asset {0} is not a {1}: {2}", path, name, error);
            return nullptr;
        }
        return asset;
    }

    std::map<std::type_index, std::shared_ptr<const void>> m_ScriptableObjectDatabase;
};

}  // namespace Skarden
