#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

struct HttpFormField {
    std::string name;
    std::string value;  // UTF-8 text
};

struct HttpFormFile {
    std::string name;      // the part's field name
    std::string fileName;  // sent as the part's file name
    std::string contents;  // the bytes, as they are
};

// A form to post: text fields in the order they were added, then file parts in theirs. It is
// sent as application/x-www-form-urlencoded while it holds only text fields, and as
// multipart/form-data as soon as it holds a file.
class HttpForm {
  public:
    void AddField(std::string name, std::string value);
    // Room for this many text fields in all, so that adding them takes no more.
    void ReserveFields(std::size_t count) { m_Fields.reserve(count); }
    // A file part from bytes in memory.
    void AddFileData(std::string name, std::string fileName, std::string contents);
    // A file part holding the file's bytes, named (field and file name alike) by the file's name
    // without its folder. False, with a reason that names the file, when it cannot be read.
    bool AddFile(const std::filesystem::path& file, std::string& error);

    const std::vector<HttpFormField>& Fields() const { return m_Fields; }
    const std::vector<HttpFormFile>& Files() const { return m_Files; }
    bool IsMultipart() const { return !m_Files.empty(); }

    // The text fields as an application/x-www-form-urlencoded body: "name=value&..." in order.
    std::string UrlEncoded() const;
    // The same into the caller's text (emptied first), which keeps its room for the next time.
    void UrlEncoded(std::string& body) const;
    // One text in the form encoding: letters, digits and "*-._" stay, a space becomes "+",
    // every other byte of the UTF-8 text becomes "%XX".
    static std::string Encode(std::string_view text);
    // The same appended to `out`.
    static void AppendEncoded(std::string_view text, std::string& out);

  private:
    std::vector<HttpFormField> m_Fields;
    std::vector<HttpFormFile> m_Files;
};

}  // namespace Engine
