#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Image.hpp"

namespace Engine::Ui {

// Pictures packed into one texture, as the build draws them from a content folder of SVG files
// ("Img/UI" is content/Img/UI/*.svg with its Sheet.json; the build writes Img/UI.png and the
// atlas Img/UI.atlas.json into the generated content). A sprite of a sheet is named by the
// sheet's path and its own name: "Img/UI/ButtonYellow".
class SpriteSheet {
  public:
    // The sheet at a resource path, loaded once; null when there is none (neither an atlas
    // nor a folder of pictures for one). A broken atlas, or a sheet whose folder exists but
    // was not built, is one error naming it; every sprite of it is then the magenta checker.
    // `askedFor` names the sprite that asked, for the error.
    static std::shared_ptr<const SpriteSheet> Find(std::string_view path,
                                                   std::string_view askedFor = {});
    // The sprite "Sheet/Name" when the sheet exists: a name the sheet lacks is one error
    // and the checker. Nothing when no sheet of that path exists.
    static std::optional<Sprite> FindSprite(std::string_view spritePath);
    // The sprite itself as its cached sheet holds it (the cache keeps every sheet); null when
    // the path names no sheet or its sheet lacks the name.
    static const Sprite* FindInSheet(std::string_view spritePath);

    const std::string& Path() const { return m_Path; }
    bool Broken() const { return m_Broken; }
    // Every sprite in the sheet's order (the order its Sheet.json lists them).
    const std::vector<Sprite>& Sprites() const { return m_Sprites; }
    // By name; null when the sheet has none of that name.
    const Sprite* Get(std::string_view name) const;

  private:
    static std::shared_ptr<SpriteSheet> Load(std::string_view path, std::string_view askedFor);

    std::string m_Path;
    bool m_Broken = false;
    std::vector<std::string> m_Names;
    std::vector<Sprite> m_Sprites;
};

}  // namespace Engine::Ui
