/*
 * Collects text fields and files in two separate lists and writes the fields out as an encoded
 * body. UrlEncoded and Encode both go through AppendEncoded, which holds the one set of encoding
 * rules; files are kept as plain bytes and never enter that body.
 */
#include "engine/net/HttpForm.hpp"

#include <fstream>
#include <iterator>

namespace Engine {

void HttpForm::AddField(std::string name, std::string value) {
    m_Fields.push_back({std::move(name), std::move(value)});
}

void HttpForm::AddFileData(std::string name, std::string fileName, std::string contents) {
    m_Files.push_back({std::move(name), std::move(fileName), std::move(contents)});
}

bool HttpForm::AddFile(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open the attachment " + file.string();
        return false;
    }
    std::string contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        error = "cannot read the attachment " + file.string();
        return false;
    }
    const std::string name = file.filename().string();
    AddFileData(name, name, std::move(contents));
    return true;
}

std::string HttpForm::UrlEncoded() const {
    std::string body;
    UrlEncoded(body);
    return body;
}

void HttpForm::UrlEncoded(std::string& body) const {
    body.clear();
    for (const HttpFormField& field : m_Fields) {
        // A non-empty body means a field came before: even one with an empty name and value leaves
        // its "=", so the separator is not missed.
        if (!body.empty()) {
            body += '&';
        }
        AppendEncoded(field.name, body);
        body += '=';
        AppendEncoded(field.value, body);
    }
}

std::string HttpForm::Encode(std::string_view text) {
    std::string encoded;
    encoded.reserve(text.size());
    AppendEncoded(text, encoded);
    return encoded;
}

void HttpForm::AppendEncoded(std::string_view text, std::string& out) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (char c : text) {
        // Made unsigned first: a char above 0x7F may be negative, and its shifted value would then
        // index outside Hex.
        const auto byte = static_cast<unsigned char>(c);
        const bool alphanumeric = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                                  (byte >= 'a' && byte <= 'z');
        if (alphanumeric || c == '*' || c == '-' || c == '.' || c == '_') {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            // High half first: "&" is 0x26 and becomes "%26"; the two UTF-8 bytes C3 A9 of one
            // accented letter become "%C3%A9".
            out += '%';
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0F];
        }
    }
}

}  // namespace Engine
