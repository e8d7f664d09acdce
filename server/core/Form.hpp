#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
struct Request;
class ContentReader;
}  // namespace httplib

namespace SkardenServer {

// Size bounds of one form; every one is checked while the body streams in.
struct FormLimits {
    std::size_t maxBody = 0;   // whole request body
    std::size_t maxField = 0;  // each text field's value
    std::size_t maxFile = 0;   // each file part
    std::size_t maxFiles = 0;  // number of file parts
};

// What one endpoint accepts.
struct FormRules {
    std::vector<std::string> fields;  // the text fields accepted; any other is refused
    FormLimits limits;
    std::filesystem::path fileFolder;  // where file parts are written; empty: none accepted
    // Fields allowed another size than limits.maxField.
    std::map<std::string, std::size_t, std::less<>> fieldLimits;

    std::size_t FieldLimit(std::string_view name) const {
        const auto found = fieldLimits.find(name);
        return found != fieldLimits.end() ? found->second : limits.maxField;
    }
};

struct FormFile {
    std::string fileName;  // checked by CheckFileName, written as fileFolder / fileName
    std::uint64_t size = 0;
};

// A form as read from a request body: text fields (valid UTF-8, at most once each) and files.
struct Form {
    std::map<std::string, std::string, std::less<>> fields;
    std::vector<FormFile> files;

    // The field's value, or nullptr when the form does not hold it.
    const std::string* Find(std::string_view name) const;
    // The field's value; refuses the request when it is missing.
    const std::string& Required(std::string_view name) const;
};

// Reads the form of a POST body (application/x-www-form-urlencoded or multipart/form-data).
// Refuses, by throwing RequestError, any body that breaks the rules; file parts already
// written then stay in the rules' folder for the caller to discard.
class FormReader {
  public:
    // reader is nullptr when the request carries no body.
    FormReader(const httplib::Request& request, const httplib::ContentReader* reader)
        : m_Request(request), m_Reader(reader) {}

    Form Read(const FormRules& rules) const;

  private:
    const httplib::Request& m_Request;
    const httplib::ContentReader* m_Reader;
};

}  // namespace SkardenServer
