#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/render/Image.hpp"

namespace SpriteSheets {

// One picture of a sheet: where it lies in the sheet's pixels, its size in UI units (its
// SVG's size) and the borders (left, bottom, right, top, in UI units) a sliced image keeps
// unstretched.
struct Placed {
    std::string name;
    glm::ivec4 rect{0};
    glm::vec2 size{0.0f};
    glm::vec4 border{0.0f};
};

// A built sheet: its pixels, the pictures in the order the sheet lists them, and the errors
// met (a broken or missing SVG, each drawn as the magenta checker).
struct Sheet {
    Engine::Image image;
    std::vector<Placed> sprites;
    std::vector<std::string> errors;
};

// Rasterises the sheet described by `folder`/Sheet.json ({"scale": 2, "sprites": ["Good",
// {"name": "Panel", "border": [24, 24, 24, 24]}]}): the listed SVGs in that order, then the
// folder's other SVGs by name. `scale` is pixels per UI unit.
Sheet Build(const std::filesystem::path& folder);

// The atlas the game reads beside the sheet's picture.
nlohmann::json Atlas(const Sheet& sheet, const std::string& texture);

// The folders under `content` that hold a Sheet.json, as paths relative to it, sorted.
std::vector<std::filesystem::path> Find(const std::filesystem::path& content);

}  // namespace SpriteSheets
