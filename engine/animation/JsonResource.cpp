/*
 * Reads a whole file and parses it as JSON, handing any failure back as text.
 */
#include "engine/animation/JsonResource.hpp"

#include <fstream>
#include <iterator>

namespace Engine {

bool ReadJsonFile(const std::filesystem::path& file, nlohmann::json& json, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With exceptions turned off, bad input, an empty file included, comes back as a discarded
    // value.
    json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    return true;
}

}  // namespace Engine
