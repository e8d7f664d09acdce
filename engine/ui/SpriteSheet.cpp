/*
 * Turns a JSON atlas and its texture into named sprites, and caches the result by path. Find loads
 * a sheet on first request; the sprite lookups split a path at its last slash and ask Find for the
 * front part. Load has three outcomes: null when nothing exists at the path, an empty sheet marked
 * broken when something exists but cannot be used, or a full sheet. FindSprite turns the last two
 * into a sprite or a checker, so a caller can tell "not a sheet" from "sheet without this
 * picture".
 */
#include "engine/ui/SpriteSheet.hpp"

#include <map>
#include <set>

#include "engine/assets/Assets.hpp"
#include "engine/core/Log.hpp"

namespace Engine::Ui {

namespace {

// One picture's entry in the atlas, or a reason it is not one.
bool ReadEntry(const nlohmann::json& entry, glm::ivec2 sheetSize, std::string& name,
               glm::ivec4& rect, glm::vec2& size, glm::vec4& border, std::string& error) {
    // Checks type, count and sign up front, so the get calls below cannot meet a wrong type or a
    // short array.
    auto numbers = [](const nlohmann::json& value, std::size_t count) {
        if (!value.is_array() || value.size() != count) {
            return false;
        }
        for (const nlohmann::json& number : value) {
            if (!number.is_number() || number.get<double>() < 0.0) {
                return false;
            }
        }
        return true;
    };
    // The object test must come first: nlohmann's value() throws on anything but an object.
    if (!entry.is_object() || !entry.value("name", nlohmann::json()).is_string() ||
        !numbers(entry.value("rect", nlohmann::json()), 4) ||
        !numbers(entry.value("size", nlohmann::json()), 2) ||
        !numbers(entry.value("border", nlohmann::json::array({0, 0, 0, 0})), 4)) {
        error = "a sprite needs a name, a rect of four numbers and a size of two";
        return false;
    }
    name = entry["name"].get<std::string>();
    const nlohmann::json& r = entry["rect"];
    rect = {r[0].get<int>(), r[1].get<int>(), r[2].get<int>(), r[3].get<int>()};
    // The rect is x, y, width, height. On a sheet 256 wide, x 200 with width 64 ends at 264 and is
    // refused.
    if (rect.z <= 0 || rect.w <= 0 || rect.x + rect.z > sheetSize.x ||
        rect.y + rect.w > sheetSize.y) {
        error = "sprite '" + name + "' lies outside the sheet";
        return false;
    }
    size = {entry["size"][0].get<float>(), entry["size"][1].get<float>()};
    // The border is optional, and indexing a const object with an absent key is undefined, so it
    // is read with a default.
    const nlohmann::json b = entry.value("border", nlohmann::json::array({0, 0, 0, 0}));
    border = {b[0].get<float>(), b[1].get<float>(), b[2].get<float>(), b[3].get<float>()};
    return true;
}

// Keeps the requested path, so the sprite still tells which picture was asked for.
Sprite Checker(std::string path) {
    Sprite sprite;
    sprite.texture = Engine::Image::MissingTexture();
    sprite.path = std::move(path);
    sprite.nativeSize = glm::vec2(64.0f);
    return sprite;
}

}  // namespace

std::shared_ptr<SpriteSheet> SpriteSheet::Load(std::string_view path, std::string_view askedFor) {
    const std::string atlasPath = std::string(path) + ".atlas";
    auto sheet = std::make_shared<SpriteSheet>();
    sheet->m_Path = path;
    const std::string instead =
        askedFor.empty() ? std::string("drawing a magenta checker instead")
                         : "'" + std::string(askedFor) + "' is drawn as a magenta checker";
    // With no atlas, a Sheet resource in the folder means the pictures are there but unbuilt;
    // without that too, the path is no sheet and null is returned without an error.
    if (!Assets::Exists(atlasPath)) {
        if (!Assets::Exists(std::string(path) + "/Sheet")) {
            return nullptr;
        }
        Log::Error("sprite sheet '" + std::string(path) + "' was not built (no " + atlasPath +
                   ".json among the generated content): " + instead);
        sheet->m_Broken = true;
        return sheet;
    }
    // Empties both lists, so a fault in a late entry does not leave the earlier sprites usable.
    auto fail = [&](const std::string& reason) {
        Log::Error("sprite sheet atlas '" + atlasPath + "' is broken (" + reason + "): " + instead);
        sheet->m_Broken = true;
        sheet->m_Names.clear();
        sheet->m_Sprites.clear();
        return sheet;
    };
    const std::optional<std::string> text = Assets::LoadText(atlasPath);
    // With exceptions turned off, bad JSON parses to a discarded value; that and the null from
    // unreadable text both fail the object test below.
    const nlohmann::json atlas =
        text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!atlas.is_object() || !atlas.value("sprites", nlohmann::json()).is_array()) {
        return fail("not an atlas: a JSON object with a list of sprites");
    }
    std::shared_ptr<const Engine::Image> texture = LoadTexture(path);
    const glm::ivec2 sheetSize(texture->Width(), texture->Height());
    if (texture == Engine::Image::MissingTexture()) {
        // The texture's own error named it; its sprites show the checker.
        sheet->m_Broken = true;
        return sheet;
    }
    // The texture coordinates are divided by the picture's size, so an atlas made for another size
    // would cut out the wrong areas.
    if (atlas.value("width", 0) != sheetSize.x || atlas.value("height", 0) != sheetSize.y) {
        return fail("its size is not the picture's");
    }
    std::set<std::string, std::less<>> seen;
    for (const nlohmann::json& entry : atlas["sprites"]) {
        Sprite sprite;
        std::string name;
        glm::ivec4 rect;
        std::string error;
        if (!ReadEntry(entry, sheetSize, name, rect, sprite.nativeSize, sprite.border, error)) {
            return fail(error);
        }
        // Get returns the first match, so a second sprite of the same name could never be reached.
        if (!seen.insert(name).second) {
            return fail("sprite '" + name + "' comes twice");
        }
        sprite.texture = texture;
        sprite.path = std::string(path) + "/" + name;
        const glm::vec2 whole(sheetSize);
        // Corners as shares of the sheet: rect 64, 0, 32, 32 on a 256 by 128 sheet gives 0.25, 0,
        // 0.375, 0.25.
        sprite.uv = {static_cast<float>(rect.x) / whole.x, static_cast<float>(rect.y) / whole.y,
                     static_cast<float>(rect.x + rect.z) / whole.x,
                     static_cast<float>(rect.y + rect.w) / whole.y};
        // Both lists grow together, since Get uses a name's index to find its sprite.
        sheet->m_Names.push_back(std::move(name));
        sheet->m_Sprites.push_back(std::move(sprite));
    }
    return sheet;
}

std::shared_ptr<const SpriteSheet> SpriteSheet::Find(std::string_view path,
                                                     std::string_view askedFor) {
    static std::map<std::string, std::shared_ptr<SpriteSheet>, std::less<>> cache;
    if (auto found = cache.find(Assets::CacheKey(path)); found != cache.end()) {
        return found->second;
    }
    std::shared_ptr<SpriteSheet> sheet = Load(path, askedFor);
    // A null result is cached as well, so a path without a sheet is looked for once, and load
    // errors name the first sprite that asked.
    cache.emplace(Assets::CacheKey(path), sheet);
    return sheet;
}

// The pointer stays valid as long as the sheet lives.
const Sprite* SpriteSheet::Get(std::string_view name) const {
    for (std::size_t i = 0; i < m_Names.size(); ++i) {
        if (m_Names[i] == name) {
            return &m_Sprites[i];
        }
    }
    return nullptr;
}

// Unlike FindSprite, gives null without logging when the sheet lacks the name. The pointer
// outlives the local shared_ptr because the cache holds another.
const Sprite* SpriteSheet::FindInSheet(std::string_view spritePath) {
    const std::size_t slash = spritePath.rfind('/');
    if (slash == std::string_view::npos) {
        return nullptr;
    }
    const std::shared_ptr<const SpriteSheet> sheet = Find(spritePath.substr(0, slash), spritePath);
    return sheet != nullptr ? sheet->Get(spritePath.substr(slash + 1)) : nullptr;
}

std::optional<Sprite> SpriteSheet::FindSprite(std::string_view spritePath) {
    const std::size_t slash = spritePath.rfind('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    std::shared_ptr<const SpriteSheet> sheet = Find(spritePath.substr(0, slash), spritePath);
    if (sheet == nullptr) {
        return std::nullopt;
    }
    if (const Sprite* sprite = sheet->Get(spritePath.substr(slash + 1))) {
        return *sprite;
    }
    // A broken sheet was already reported when it loaded, so its sprites get the checker without a
    // further error.
    if (!sheet->Broken()) {
        // Once per missing name: every image asking for it draws the checker.
        static std::set<std::string, std::less<>> reported;
        if (reported.insert(std::string(spritePath)).second) {
            Log::Error("sprite '" + std::string(spritePath) + "' is not in its sheet '" +
                       sheet->Path() + "': drawing a magenta checker instead");
        }
    }
    return Checker(std::string(spritePath));
}

}  // namespace Engine::Ui
