#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/services/Language.hpp"

namespace QuorvelFramework::Runtime {

// The texts of one language as read from, or to be written to, one dictionary file:
//   <?xml version="1.0" encoding="UTF-8"?>
//   <Dictionaries>
//     <Dictionary Language="English">
//       <String Key="Lobby.Start" Value="Start"/>
//     </Dictionary>
//   </Dictionaries>
// A file may hold several languages; only the Dictionary elements of this one are read.
// Pairs keep the order they were read or added in.
class LocalizationXml {
  public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    explicit LocalizationXml(Language dictionaryLanguage)
        : DictionaryLanguage(dictionaryLanguage) {}

    // Read the pairs of this language from XML text; the first occurrence of a key wins. On
    // text that is not well-formed XML, a missing Dictionaries root, a Dictionary without a
    // Language or a String of this language without Key or Value: false, with the reason and
    // the line in `error` (the pairs read before it stay).
    bool ParseLocalizationXml(std::string_view xml, std::string& error);

    bool ContainsKey(std::string_view key) const;
    bool TryGetValue(std::string_view key, std::string& value) const;
    // Add the pairs whose keys are not here yet.
    void Append(const Pairs& dictionary);
    // Both set the key to the value, adding it when absent.
    void Replace(std::string_view key, std::string_view value);
    void Append(std::string_view key, std::string_view value);
    const Pairs& KeyValue() const { return m_Pairs; }

    // The file text of this language's pairs.
    std::string GenerateLocalizationXml() const;

    Language DictionaryLanguage;

  private:
    std::optional<std::size_t> IndexOf(std::string_view key) const;

    Pairs m_Pairs;
    std::unordered_map<std::string, std::size_t> m_Index;
};

}  // namespace QuorvelFramework::Runtime
