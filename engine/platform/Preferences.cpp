/*
 * Keeps typed values in a map that the constructor fills from a JSON file and that reaches the
 * disk again only through Save(). The getters and setters work on the map alone. Each value is
 * written under a tag naming its type, by which Load() restores the same variant alternative, so
 * the two methods must change together. Loading is all or nothing: one bad entry empties the whole
 * store.
 */
#include "engine/platform/Preferences.hpp"

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/core/Log.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Files.hpp"

namespace Engine {

namespace {

// On disk: {"version": 1, "values": {"key": {"int": 3} | {"float": 0.5} | {"text": "x"}}}.
constexpr int kFormatVersion = 1;

std::unique_ptr<Preferences>& DefaultStore() {
    static std::unique_ptr<Preferences> store;
    return store;
}

}  // namespace

Preferences& Preferences::Default() {
    auto& store = DefaultStore();
    // The path is fixed at the first call; later calls do not ask for the data folder again.
    if (!store) {
        store = std::make_unique<Preferences>(DataFolder::Current() / "preferences.json");
    }
    return *store;
}

Preferences::Preferences(std::filesystem::path file) : m_File(std::move(file)) {
    Load();
}

void Preferences::Load() {
    std::error_code missing;
    // No file is the normal first run and logs nothing. The error_code overload keeps exists()
    // from throwing, and a check that fails also returns here.
    if (!std::filesystem::exists(m_File, missing)) {
        return;
    }
    std::string why;
    auto text = Files::ReadAll(m_File, &why);
    std::string problem;
    if (!text) {
        problem = why;
    } else {
        try {
            auto root = nlohmann::json::parse(*text);
            // The order matters: value() throws on anything but an object, and the non-const
            // root["values"] would insert a missing key. A file without a version counts as 0 and
            // is refused.
            if (!root.is_object() || root.value("version", 0) != kFormatVersion ||
                !root.contains("values") || !root["values"].is_object()) {
                throw std::runtime_error("not a preference file of version 1");
            }
            for (auto it = root["values"].begin(); it != root["values"].end(); ++it) {
                const auto& entry = it.value();
                // contains() is false for anything but an object, so a bare "key": 3 ends in the
                // throw below.
                if (entry.contains("int") && entry["int"].is_number_integer()) {
                    m_Values[it.key()] = entry["int"].get<int32_t>();
                } else if (entry.contains("float") && entry["float"].is_number()) {
                    m_Values[it.key()] = entry["float"].get<float>();
                } else if (entry.contains("text") && entry["text"].is_string()) {
                    m_Values[it.key()] = entry["text"].get<std::string>();
                } else {
                    throw std::runtime_error("the value of '" + it.key() + "' has no known type");
                }
            }
        } catch (const std::exception& error) {
            problem = error.what();
        }
    }
    if (problem.empty()) {
        return;
    }
    // Entries read before the failure are dropped too, so the store is never half loaded.
    m_Values.clear();
    auto aside = Files::SetAside(m_File);
    Log::Error("The preference file " + m_File.string() + " is damaged (" + problem +
               "); it was moved to " + (aside ? aside->string() : std::string("nowhere")) +
               " and the preferences start empty");
}

int32_t Preferences::GetInt(std::string_view key, int32_t fallback) const {
    auto it = m_Values.find(key);
    // A value of another type counts as absent and is not converted: after SetFloat("x", 2.0f),
    // GetInt("x", 7) gives 7.
    return it != m_Values.end() && std::holds_alternative<int32_t>(it->second)
               ? std::get<int32_t>(it->second)
               : fallback;
}

float Preferences::GetFloat(std::string_view key, float fallback) const {
    auto it = m_Values.find(key);
    return it != m_Values.end() && std::holds_alternative<float>(it->second)
               ? std::get<float>(it->second)
               : fallback;
}

std::string Preferences::GetString(std::string_view key, std::string_view fallback) const {
    auto it = m_Values.find(key);
    return it != m_Values.end() && std::holds_alternative<std::string>(it->second)
               ? std::get<std::string>(it->second)
               : std::string(fallback);
}

void Preferences::SetInt(std::string_view key, int32_t value) {
    // Assigning replaces the type as well as the value, so a key holds one type at a time.
    m_Values[std::string(key)] = value;
}
void Preferences::SetFloat(std::string_view key, float value) {
    m_Values[std::string(key)] = value;
}
void Preferences::SetString(std::string_view key, std::string_view value) {
    m_Values[std::string(key)] = std::string(value);
}
bool Preferences::HasKey(std::string_view key) const {
    return m_Values.contains(key);
}
void Preferences::DeleteKey(std::string_view key) {
    if (auto it = m_Values.find(key); it != m_Values.end()) {
        m_Values.erase(it);
    }
}
void Preferences::DeleteAll() {
    // The file keeps its old content until Save().
    m_Values.clear();
}

bool Preferences::Save() {
    // Starting from object() makes an empty store write {} rather than null, which Load() would
    // refuse.
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, value] : m_Values) {
        if (std::holds_alternative<int32_t>(value)) {
            values[key] = {{"int", std::get<int32_t>(value)}};
        } else if (std::holds_alternative<float>(value)) {
            values[key] = {{"float", std::get<float>(value)}};
        } else {
            values[key] = {{"text", std::get<std::string>(value)}};
        }
    }
    nlohmann::json root = {{"version", kFormatVersion}, {"values", values}};
    // A returned value is the error text, so this branch is the failure. The replace handler turns
    // invalid UTF-8 into U+FFFD where dump() would otherwise throw.
    if (auto error = Files::WriteAtomically(
            m_File, root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n")) {
        Log::Error("Cannot save the preferences: " + *error);
        return false;
    }
    return true;
}

}  // namespace Engine
