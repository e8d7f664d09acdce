/*
 * Reads a request's form under the rules of its route and refuses it at the first breach.
 * FormReader::Read picks the decoder by content type: a URL-encoded body is gathered in memory and
 * then split, while a multipart body is handled piece by piece, its files going straight to disk.
 * Both decoders feed one FormBuilder, so names, duplicates and field sizes meet the same checks.
 * Inside the multipart parser's callbacks failures are stored instead of thrown, and Read raises
 * them after the parser has returned.
 */
#include "server/core/Form.hpp"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <optional>

#include "server/core/RequestError.hpp"
#include "server/core/TextRules.hpp"

namespace SkardenServer {

namespace {

// Reduces the header to its bare lower-case type: "Multipart/Form-Data; boundary=x" becomes
// "multipart/form-data". Without a semicolon find gives npos and the whole value is kept.
std::string MediaType(const httplib::Request& request) {
    std::string type = request.get_header_value("Content-Type");
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) {
        type.pop_back();
    }
    // The parameter is an unsigned char because tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return type;
}

// Returns the error instead of throwing it, so the body callback in Read can keep it until the
// parser is done.
RequestError TooLarge(const std::string& what, std::size_t limit) {
    return RequestError(413, what + " larger than " + std::to_string(limit) + " bytes");
}

// Gives 0 to 15, or -1 for a character that is no hex digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Decodes one name or value of a URL-encoded form ("+" is a space, "%XX" a byte).
std::string DecodeComponent(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%') {
            // Both digits must lie inside the text: "%41" has length 3 and passes with 2 < 3,
            // while "%4" fails with 2 < 2.
            const bool complete = i + 2 < text.size();
            const int high = complete ? HexDigit(text[i + 1]) : -1;
            const int low = complete ? HexDigit(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                throw RequestError(400, "malformed percent escape in form");
            }
            // For "%41" this is 4 * 16 + 1 = 65, the letter A. The result may be any byte, which
            // is why AddField checks UTF-8 after decoding.
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// Collects fields and files, applying the rules to each as it arrives.
class FormBuilder {
  public:
    FormBuilder(const FormRules& rules, Form& form) : m_Rules(rules), m_Form(form) {}

    // The name is checked first, so limits are looked up and errors are worded only for names the
    // rules list.
    void AddField(std::string name, std::string value) {
        CheckFieldName(name);
        if (const std::size_t limit = m_Rules.FieldLimit(name); value.size() > limit) {
            throw TooLarge("field " + Quoted(name), limit);
        }
        if (!IsValidUtf8(value)) {
            throw RequestError(400, "field " + Quoted(name) + " is not valid UTF-8");
        }
        m_Form.fields.emplace(std::move(name), std::move(value));
    }

    // Separate from AddField so a multipart field can be refused by its name before its value is
    // read. AddField runs it again when the value is complete.
    void CheckFieldName(const std::string& name) const {
        if (std::find(m_Rules.fields.begin(), m_Rules.fields.end(), name) == m_Rules.fields.end()) {
            throw RequestError(400, "unexpected field " + Quoted(name));
        }
        if (m_Form.fields.count(name) != 0) {
            throw RequestError(400, "field " + Quoted(name) + " given twice");
        }
    }

    // Checks a file part's name and count; returns where to write it.
    std::filesystem::path AddFile(const std::string& fileName) {
        if (m_Rules.fileFolder.empty()) {
            throw RequestError(400, "file parts are not accepted here");
        }
        // Compared before the new file is added: with a limit of 8, the ninth file is refused.
        if (m_Form.files.size() >= m_Rules.limits.maxFiles) {
            throw RequestError(413,
                               "more than " + std::to_string(m_Rules.limits.maxFiles) + " files");
        }
        // The name comes from the client and is joined to the folder below, so it has to pass this
        // check first.
        if (std::string_view reason = CheckFileName(fileName); !reason.empty()) {
            throw RequestError(400, std::string(reason) + ": " + Quoted(fileName));
        }
        for (const FormFile& file : m_Form.files) {
            if (file.fileName == fileName) {
                throw RequestError(400, "file " + Quoted(fileName) + " given twice");
            }
        }
        // The size starts at 0 and grows as MultipartState::Append receives data.
        m_Form.files.push_back({fileName, 0});
        return m_Rules.fileFolder / fileName;
    }

    const FormRules& Rules() const { return m_Rules; }
    Form& Target() { return m_Form; }

  private:
    // Both are references, so the rules and the form must outlive the builder.
    const FormRules& m_Rules;
    Form& m_Form;
};

// Splits the raw text before decoding, so an escaped "%26" or "%3D" stays part of its name or
// value. "a=1&&b" gives a = "1" and b = "": the empty pair is skipped, and a pair without an
// equals sign has an empty value.
void ParseUrlEncoded(std::string_view body, FormBuilder& builder) {
    while (!body.empty()) {
        const std::size_t end = std::min(body.find('&'), body.size());
        const std::string_view pair = body.substr(0, end);
        // Skips the ampersand too, but the last pair has none, and remove_prefix must not go past
        // the end.
        body.remove_prefix(std::min(end + 1, body.size()));
        if (pair.empty()) {
            continue;
        }
        const std::size_t equals = pair.find('=');
        const std::string_view name = pair.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        builder.AddField(DecodeComponent(name), DecodeComponent(value));
    }
}

// The state of a multipart body while the parser hands its parts over piece by piece.
class MultipartState {
  public:
    explicit MultipartState(FormBuilder& builder) : m_Builder(builder) {}

    bool Begin(const httplib::MultipartFormData& header) {
        return Guard([&] {
            // A new part header is the only sign that the previous part has ended. Finishing that
            // part first also puts its field into the form, so the duplicate check below sees it.
            Finish();
            if (header.filename.empty()) {
                m_Builder.CheckFieldName(header.name);
                m_FieldName = header.name;
                m_InField = true;
            } else {
                const std::filesystem::path path = m_Builder.AddFile(header.filename);
                m_File.open(path, std::ios::binary | std::ios::trunc);
                if (!m_File) {
                    throw std::runtime_error("cannot write upload file " + path.string());
                }
            }
        });
    }

    bool Append(const char* data, std::size_t size) {
        return Guard([&] {
            const FormLimits& limits = m_Builder.Rules().limits;
            if (m_InField) {
                // Checked before appending, so a field's value never grows past its limit in
                // memory.
                if (const std::size_t limit = m_Builder.Rules().FieldLimit(m_FieldName);
                    m_FieldValue.size() + size > limit) {
                    throw TooLarge("field " + Quoted(m_FieldName), limit);
                }
                m_FieldValue.append(data, size);
                // Leaves only the lambda; Guard then returns true and the parser continues.
                return;
            }
            // Outside a field, the data belongs to the file that Begin added last.
            FormFile& file = m_Builder.Target().files.back();
            if (file.size + size > limits.maxFile) {
                throw TooLarge("file " + Quoted(file.fileName), limits.maxFile);
            }
            file.size += size;
            m_File.write(data, static_cast<std::streamsize>(size));
            if (!m_File) {
                throw std::runtime_error("cannot write upload file " + file.fileName);
            }
        });
    }

    // Completes the part being read, if any.
    void Finish() {
        if (m_InField) {
            m_InField = false;
            m_Builder.AddField(std::move(m_FieldName), std::move(m_FieldValue));
            // A moved-from string has an unspecified value, so both are cleared before the next
            // field appends to them.
            m_FieldName.clear();
            m_FieldValue.clear();
        }
        if (m_File.is_open()) {
            m_File.close();
            // Closing writes out what is still buffered, so a full disk may show up only here.
            if (!m_File) {
                throw std::runtime_error("cannot finish writing an upload file");
            }
        }
    }

    // The failure that stopped reading, rethrown once the parser has returned.
    void RethrowFailure() const {
        if (m_Failure) {
            std::rethrow_exception(m_Failure);
        }
    }

  private:
    // The parser is compiled code that expects a plain false, so failures wait until it returns.
    template <typename Step>
    bool Guard(Step step) {
        try {
            step();
            return true;
        } catch (...) {
            m_Failure = std::current_exception();
            return false;
        }
    }

    FormBuilder& m_Builder;
    bool m_InField = false;
    std::string m_FieldName;
    std::string m_FieldValue;
    std::ofstream m_File;
    std::exception_ptr m_Failure;
};

}  // namespace

// The pointer leads into the form's own map, so it must not be used after the form is gone. Null
// means the field was absent; a field sent empty gives a pointer to an empty string.
const std::string* Form::Find(std::string_view name) const {
    auto found = fields.find(name);
    return found == fields.end() ? nullptr : &found->second;
}

const std::string& Form::Required(std::string_view name) const {
    if (const std::string* value = Find(name)) {
        return *value;
    }
    throw RequestError(400, "missing field " + Quoted(name));
}

Form FormReader::Read(const FormRules& rules) const {
    Form form;
    FormBuilder builder(rules, form);
    if (m_Reader == nullptr) {
        return form;  // no body at all: an empty form of any type
    }
    const std::string type = MediaType(m_Request);
    // A body the parser gave up on: too long by its declared length, or malformed.
    const auto unreadable = [&] {
        // A missing or unreadable Content-Length fails to parse and ends in the 400 below. With a
        // body limit of 1000, a declared 5000 gives 413.
        const std::string length = m_Request.get_header_value("Content-Length");
        std::uint64_t declared = 0;
        const auto parsed = std::from_chars(length.data(), length.data() + length.size(), declared);
        if (parsed.ec == std::errc() && declared > rules.limits.maxBody) {
            return TooLarge("body", rules.limits.maxBody);
        }
        return RequestError(400, "malformed or incomplete body");
    };
    if (type == "application/x-www-form-urlencoded") {
        std::string body;
        std::optional<RequestError> failure;
        const bool read = (*m_Reader)([&](const char* data, std::size_t size) {
            // Counts the bytes that really arrive, since the declared length may be absent.
            // Returning false stops the reader, and the stored failure is thrown afterwards.
            if (body.size() + size > rules.limits.maxBody) {
                failure = TooLarge("body", rules.limits.maxBody);
                return false;
            }
            body.append(data, size);
            return true;
        });
        if (!read) {
            throw failure ? *failure : unreadable();
        }
        ParseUrlEncoded(body, builder);
        return form;
    }
    if (type == "multipart/form-data") {
        MultipartState state(builder);
        const bool read = (*m_Reader)(
            [&](const httplib::MultipartFormData& header) { return state.Begin(header); },
            [&](const char* data, std::size_t size) { return state.Append(data, size); });
        // Must come before the check of read: a failed callback also makes read false, and its own
        // error would be replaced by a general one about the body.
        state.RethrowFailure();
        if (!read) {
            throw unreadable();
        }
        // No header follows the last part, so it is completed here. This runs outside Guard, and
        // its errors are thrown directly.
        state.Finish();
        return form;
    }
    throw RequestError(415, "unsupported content type " + Quoted(type));
}

}  // namespace SkardenServer
