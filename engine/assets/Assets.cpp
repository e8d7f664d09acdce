/*
 * Finds and loads content by resource path, looking in the content root first and the generated
 * folder second. Resolve turns a path into a file, ReadResource adds the error messages, and the
 * text, byte, JSON and template loads build on that. Parsed templates are cached by path until
 * ClearCache or SetContentRoot. Text requests wait in a queue until PollRequests loads them on the
 * calling thread. Root, cache and queue share one state without a lock, so changes to it belong on
 * one thread.
 */
#include "engine/assets/Assets.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "engine/assets/Template.hpp"
#include "engine/core/Log.hpp"
#include "engine/platform/Files.hpp"

#ifndef SKARDEN_DEFAULT_CONTENT_DIR
#define SKARDEN_DEFAULT_CONTENT_DIR "content"
#endif
#ifndef SKARDEN_GENERATED_CONTENT_DIR
#define SKARDEN_GENERATED_CONTENT_DIR "content-generated"
#endif

namespace Engine {

namespace {

// Tried in this order, so with both door.json and door.png present, "door" means the JSON file,
// whichever load function asks.
constexpr const char* kExtensions[] = {".json", ".txt", ".xml", ".wav", ".png", ".bytes"};

struct AssetState {
    std::filesystem::path root;
    bool rootSet = false;
    // std::less<> lets a string_view be looked up without building a string first.
    std::map<std::string, std::shared_ptr<const Template>, std::less<>> templates;
    std::vector<std::shared_ptr<Assets::Request>> pending;
};

AssetState& State() {
    static AssetState state;
    return state;
}

bool SafeResourcePath(std::string_view path) {
    // Resource paths come from content; keep them inside the content folder.
    if (path.empty() || path.front() == '/') {
        return false;
    }
    std::filesystem::path relative(path);
    // Compares whole path parts: "ui/../door" is refused, while "ui/a..b" is allowed.
    return std::none_of(relative.begin(), relative.end(),
                        [](const std::filesystem::path& part) { return part == ".."; });
}

}  // namespace

void Assets::SetContentRoot(std::filesystem::path root) {
    AssetState& state = State();
    state.root = std::move(root);
    state.rootSet = true;
    // The cache is keyed by resource path alone, so templates from the old root would otherwise
    // answer for the new one. Those already handed out live on through their shared pointers.
    state.templates.clear();
}

const std::filesystem::path& Assets::ContentRoot() {
    AssetState& state = State();
    // The environment is read once, and only if no root was set before the first use. An empty
    // variable counts as unset.
    if (!state.rootSet) {
        const char* fromEnvironment = std::getenv("SKARDEN_CONTENT_DIR");
        state.root = fromEnvironment != nullptr && *fromEnvironment != '\0'
                         ? std::filesystem::path(fromEnvironment)
                         : std::filesystem::path(SKARDEN_DEFAULT_CONTENT_DIR);
        state.rootSet = true;
    }
    return state.root;
}

namespace {

// Content the build makes (synthesised sounds): $SKARDEN_GENERATED_CONTENT_DIR, else the build
// folder's.
const char* GeneratedRootName() {
    // Read on every call, unlike the content root, so a later change to the variable takes effect.
    const char* fromEnvironment = std::getenv("SKARDEN_GENERATED_CONTENT_DIR");
    return fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment
                                                                  : SKARDEN_GENERATED_CONTENT_DIR;
}

std::filesystem::path GeneratedRoot() {
    return std::filesystem::path(GeneratedRootName());
}

}  // namespace

// Joins both roots and the path, so the same path under other roots gives another key. The result
// is a per-thread buffer that the next call on that thread overwrites; copy it to keep it.
const std::string& Assets::CacheKey(std::string_view path) {
    thread_local std::string key;
    key.assign(ContentRoot().native());
    key += '\n';
    key += GeneratedRootName();
    key += '\n';
    key.append(path);
    return key;
}

namespace {

std::optional<std::filesystem::path> FindUnder(const std::filesystem::path& root,
                                               std::string_view path) {
    std::filesystem::path base = root / std::filesystem::path(path);
    std::error_code error;
    // The path is tried as written before any extension is added. The error_code form makes a
    // missing or unreadable entry count as not found instead of throwing.
    if (std::filesystem::is_regular_file(base, error)) {
        return base;
    }
    for (const char* extension : kExtensions) {
        std::filesystem::path candidate = base;
        // Appends rather than replaces, so "menu.v2" becomes "menu.v2.json" and keeps its ".v2".
        candidate += extension;
        if (std::filesystem::is_regular_file(candidate, error)) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> Assets::Resolve(std::string_view path) {
    if (!SafeResourcePath(path)) {
        return std::nullopt;
    }
    // Any match here wins, even one that needed an extension while the generated folder has the
    // exact name.
    if (auto found = FindUnder(ContentRoot(), path)) {
        return found;
    }
    return FindUnder(GeneratedRoot(), path);
}

namespace {

// The raw bytes of a resource, or nothing with one error naming it.
std::optional<std::string> ReadResource(std::string_view path) {
    auto file = Assets::Resolve(path);
    if (!file) {
        Log::Error("Missing resource '" + std::string(path) + "' (looked in " +
                   Assets::ContentRoot().string() + ")");
        return std::nullopt;
    }
    auto bytes = Files::ReadAll(*file);
    if (!bytes) {
        // Falls through to return the empty result, so callers have just one failure to check for.
        Log::Error("Cannot read resource file " + file->string());
    }
    return bytes;
}

}  // namespace

std::optional<std::string> Assets::LoadText(std::string_view path) {
    auto text = ReadResource(path);
    // Editors on some platforms start text files with a byte-order mark.
    if (text && text->starts_with("\xEF\xBB\xBF")) {
        text->erase(0, 3);
    }
    return text;
}

std::optional<std::vector<unsigned char>> Assets::LoadBytes(std::string_view path) {
    // Skips LoadText on purpose of the data: a leading byte-order mark stays in the bytes.
    auto bytes = ReadResource(path);
    if (!bytes) {
        return std::nullopt;
    }
    return std::vector<unsigned char>(bytes->begin(), bytes->end());
}

std::optional<nlohmann::json> Assets::LoadJson(std::string_view path) {
    auto text = LoadText(path);
    if (!text) {
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(*text);
    } catch (const nlohmann::json::parse_error& error) {
        // LoadText has just resolved this path, so Resolve is expected to find it again; it
        // supplies the full file name for the message.
        Log::Error("Content error in " + Resolve(path)->string() + ": " + error.what());
        return std::nullopt;
    }
}

std::shared_ptr<const Template> Assets::LoadTemplate(std::string_view path) {
    AssetState& state = State();
    if (auto it = state.templates.find(path); it != state.templates.end()) {
        return it->second;
    }
    auto json = LoadJson(path);
    // A failure is not cached, so the next call tries the file again and logs again.
    if (!json) {
        return nullptr;
    }
    auto parsed = std::make_shared<const Template>(std::string(path), std::move(*json));
    // Keyed by the path as given: "door" and "door.json" make two entries even if they come from
    // one file.
    state.templates.emplace(std::string(path), parsed);
    return parsed;
}

std::vector<std::string> Assets::ListFolder(std::string_view folder) {
    std::vector<std::string> paths;
    std::error_code error;
    // Lists the content root only, without generated content or subfolders.
    std::filesystem::path directory = ContentRoot() / std::filesystem::path(folder);
    if (!SafeResourcePath(folder) || !std::filesystem::is_directory(directory, error)) {
        Log::Error("Missing resource folder '" + std::string(folder) + "' (looked in " +
                   ContentRoot().string() + ")");
        return paths;
    }
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        if (entry.is_regular_file()) {
            // The extension is dropped, so the results can be passed back to the load functions.
            paths.push_back(std::string(folder) + "/" + entry.path().stem().string());
        }
    }
    // Directory order is unspecified, and unique removes only neighbours, so the sort must come
    // first. It makes door.json and door.png a single "door".
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

void Assets::ClearCache() {
    State().templates.clear();
}

std::shared_ptr<const Assets::Request> Assets::LoadTextAsync(std::string_view path) {
    auto request = std::make_shared<Request>();
    request->m_Path = std::string(path);
    // The queue shares the request with the caller, who gets a const view. Nothing is checked yet;
    // a wrong path shows up only when it is polled.
    State().pending.push_back(request);
    return request;
}

void Assets::PollRequests() {
    AssetState& state = State();
    // Takes the whole list out first, so the loop does not depend on the shared queue, and later
    // requests wait for the next call.
    auto pending = std::move(state.pending);
    state.pending.clear();
    for (auto& request : pending) {
        request->m_Text = LoadText(request->m_Path);
        // Set after the text, and also when loading failed, so a finished request may have no
        // text.
        request->m_Done = true;
    }
}

}  // namespace Engine
