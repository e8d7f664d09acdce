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
    for (const HttpFormField& field : m_Fields) {
        if (!body.empty()) {
            body += '&';
        }
        body += Encode(field.name);
        body += '=';
        body += Encode(field.value);
    }
    return body;
}

std::string HttpForm::Encode(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool alphanumeric = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                                  (byte >= 'a' && byte <= 'z');
        if (alphanumeric || c == '*' || c == '-' || c == '.' || c == '_') {
            encoded += c;
        } else if (c == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            encoded += Hex[byte >> 4];
            encoded += Hex[byte & 0x0F];
        }
    }
    return encoded;
}

}  // namespace Engine
