// Rasterises the UI's SVG pictures into sprite sheets:
//   spritesheet CONTENTDIR OUTDIR
// Every folder F under CONTENTDIR with a Sheet.json becomes OUTDIR/F.png and its atlas
// OUTDIR/F.atlas.json. A broken or missing SVG is an error line naming it and the magenta
// checker in its place; the sheets are still written (the exit status is then 1).

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/platform/Files.hpp"
#include "tools/sprites/SpriteSheets.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: spritesheet CONTENTDIR OUTDIR\n");
        return 2;
    }
    const std::filesystem::path content = argv[1];
    const std::filesystem::path out = argv[2];
    bool clean = true;
    for (const std::filesystem::path& folder : SpriteSheets::Find(content)) {
        const SpriteSheets::Sheet sheet = SpriteSheets::Build(content / folder);
        for (const std::string& error : sheet.errors) {
            std::fprintf(stderr, "spritesheet: error: %s\n", error.c_str());
            clean = false;
        }
        const std::string resource = folder.generic_string();
        std::filesystem::path png = out / folder;
        png += ".png";
        std::filesystem::path atlas = out / folder;
        atlas += ".atlas.json";
        auto error = sheet.image.WritePng(png);
        if (!error) {
            error = Engine::Files::WriteAtomically(
                atlas, SpriteSheets::Atlas(sheet, resource).dump(1) + "\n");
        }
        if (error) {
            std::fprintf(stderr, "spritesheet: %s\n", error->c_str());
            return 1;
        }
    }
    return clean ? 0 : 1;
}
