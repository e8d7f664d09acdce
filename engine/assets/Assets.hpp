#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace Engine {

class Template;

// The game's resources, found by path under the content folder: "Config/BuildConfiguration"
// names content/Config/BuildConfiguration.json (or .txt, .xml, .wav, .png). What is not there
// is looked for among the content the build generates (synthesised sounds). A missing or broken
// resource is one error line naming it; the result is then empty. Main thread only.
class Assets {
  public:
    // The content folder: set at start-up; until then $SKARDEN_CONTENT_DIR or the source tree's.
    static void SetContentRoot(std::filesystem::path root);
    static const std::filesystem::path& ContentRoot();
    // The key a cache of what resource paths give keeps them by: the content root, the generated
    // content's root and the path (so a test's other content folder is not served this one's),
    // put together in storage kept from the last call, so that a lookup takes no heap. Valid
    // until the next call.
    static const std::string& CacheKey(std::string_view path);

    // The file a resource path names, if there is one.
    static std::optional<std::filesystem::path> Resolve(std::string_view path);
    static bool Exists(std::string_view path) { return Resolve(path).has_value(); }

    static std::optional<std::string> LoadText(std::string_view path);
    static std::optional<std::vector<unsigned char>> LoadBytes(std::string_view path);
    // A JSON data asset, parsed.
    static std::optional<nlohmann::json> LoadJson(std::string_view path);
    // An object template, parsed once and cached.
    static std::shared_ptr<const Template> LoadTemplate(std::string_view path);
    // The resource paths of the files in a folder ("Config/CarData" → "Config/CarData/Car0",
    // ...), sorted by name; an error when the folder does not exist.
    static std::vector<std::string> ListFolder(std::string_view folder);
    // Drop cached templates (content changed on disk).
    static void ClearCache();

    // Asynchronous request: started now, completed when the next frame begins (PollRequests),
    // so loading a large set can be spread over frames without threads.
    class Request {
      public:
        bool IsDone() const { return m_Done; }
        const std::optional<std::string>& Text() const { return m_Text; }
        const std::string& Path() const { return m_Path; }

      private:
        friend class Assets;
        std::string m_Path;
        bool m_Done = false;
        std::optional<std::string> m_Text;
    };
    static std::shared_ptr<const Request> LoadTextAsync(std::string_view path);
    // Complete the requests made before this call; the frame loop calls it once a frame.
    static void PollRequests();
};

}  // namespace Engine
