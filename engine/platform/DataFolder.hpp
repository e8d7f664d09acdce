#pragma once

#include <filesystem>
#include <optional>

namespace Engine::DataFolder {

// The player's data folder: the flag's folder when given, else $SKARDEN_DATA_DIR, else
// $XDG_DATA_HOME/skarden, else ~/.local/share/skarden. The game, the server and the tools all
// resolve it here.
std::filesystem::path Resolve(const std::optional<std::filesystem::path>& flag = std::nullopt);

// The folder in use by this process: set once at start-up (created if missing); until then the
// resolved default.
void Use(const std::filesystem::path& folder);
const std::filesystem::path& Current();

}  // namespace Engine::DataFolder
