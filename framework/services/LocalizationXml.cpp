/*
 * Turns dictionary XML into an ordered list of pairs for one language, and such a list back into
 * XML. The pairs sit in a vector that keeps their order, while a hash map gives each key's
 * position in it. Replace is the one place that writes to both, which keeps them in step.
 * Backslash escapes in values are left as they are here; LocalizationComponent resolves them when
 * it takes the pairs.
 */
#include "framework/services/LocalizationXml.hpp"

#include <sstream>

#include <pugixml.hpp>

namespace QuorvelFramework::Runtime {

namespace {

// The 1-based line of a byte offset in the text.
std::size_t LineOf(std::string_view text, std::ptrdiff_t offset) {
    std::size_t line = 1;
    const auto end = static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0));
    for (std::size_t i = 0; i < end && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
        }
    }
    return line;
}

}  // namespace

// Does not clear the pairs already held, so parsing a second text adds to the first, whose values
// win.
bool LocalizationXml::ParseLocalizationXml(std::string_view xml, std::string& error) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        error = std::string("not well-formed XML (") + parsed.description() + ") at line " +
                std::to_string(LineOf(xml, parsed.offset));
        return false;
    }
    const pugi::xml_node root = document.child("Dictionaries");
    if (!root) {
        error = "no Dictionaries element at the root";
        return false;
    }
    const std::string_view language = LanguageName(DictionaryLanguage);
    auto lineOf = [&](const pugi::xml_node& node) {
        return std::to_string(LineOf(xml, node.offset_debug()));
    };
    for (const pugi::xml_node& dictionary : root.children()) {
        if (dictionary.type() != pugi::node_element ||
            std::string_view(dictionary.name()) != "Dictionary") {
            continue;
        }
        const pugi::xml_attribute name = dictionary.attribute("Language");
        if (!name) {
            error = "a Dictionary without a Language attribute at line " + lineOf(dictionary);
            return false;
        }
        // Entries of other languages are skipped unread, so a String lacking an attribute there
        // does not fail the parse.
        if (std::string_view(name.value()) != language) {
            continue;
        }
        for (const pugi::xml_node& entry : dictionary.children()) {
            if (entry.type() != pugi::node_element || std::string_view(entry.name()) != "String") {
                continue;
            }
            const pugi::xml_attribute key = entry.attribute("Key");
            const pugi::xml_attribute value = entry.attribute("Value");
            // Only an absent attribute fails; an empty Key or Value passes as an empty string.
            if (!key || !value) {
                error = std::string("a String without a ") + (key ? "Value" : "Key") +
                        " attribute at line " + lineOf(entry);
                return false;
            }
            // The check makes the first occurrence win, since Append on its own would overwrite.
            if (!ContainsKey(key.value())) {
                Append(key.value(), value.value());
            }
        }
    }
    return true;
}

// Positions stay valid because pairs are only added at the end or changed in place, not removed or
// reordered.
std::optional<std::size_t> LocalizationXml::IndexOf(std::string_view key) const {
    if (auto found = m_Index.find(std::string(key)); found != m_Index.end()) {
        return found->second;
    }
    return std::nullopt;
}

bool LocalizationXml::ContainsKey(std::string_view key) const {
    return IndexOf(key).has_value();
}

// Leaves the output value untouched when the key is absent.
bool LocalizationXml::TryGetValue(std::string_view key, std::string& value) const {
    if (auto index = IndexOf(key)) {
        value = m_Pairs[*index].second;
        return true;
    }
    return false;
}

void LocalizationXml::Append(const Pairs& dictionary) {
    for (const auto& [key, value] : dictionary) {
        if (!ContainsKey(key)) {
            Append(key, value);
        }
    }
}

void LocalizationXml::Replace(std::string_view key, std::string_view value) {
    if (auto index = IndexOf(key)) {
        m_Pairs[*index].second = value;
        return;
    }
    // The index entry goes in first, while the vector's size still equals the position the new
    // pair will take: with two pairs held, the third gets 2.
    m_Index.emplace(std::string(key), m_Pairs.size());
    m_Pairs.emplace_back(std::string(key), std::string(value));
}

void LocalizationXml::Append(std::string_view key, std::string_view value) {
    Replace(key, value);
}

std::string LocalizationXml::GenerateLocalizationXml() const {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node dictionary = document.append_child("Dictionaries").append_child("Dictionary");
    // Copied into a string because pugixml needs a null-terminated text, which a string view does
    // not promise.
    dictionary.append_attribute("Language") = std::string(LanguageName(DictionaryLanguage)).c_str();
    for (const auto& [key, value] : m_Pairs) {
        pugi::xml_node entry = dictionary.append_child("String");
        entry.append_attribute("Key") = key.c_str();
        entry.append_attribute("Value") = value.c_str();
    }
    std::ostringstream text;
    document.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    return text.str();
}

}  // namespace QuorvelFramework::Runtime
