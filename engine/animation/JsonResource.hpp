#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace Engine {

// Read and parse a JSON file, with the problem given back instead of logged, so that the
// animation loaders can report it in one line naming the resource.
bool ReadJsonFile(const std::filesystem::path& file, nlohmann::json& json, std::string& error);

}  // namespace Engine
