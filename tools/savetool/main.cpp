// savetool: the maker's and the player's tool for save data. Decrypts and re-encrypts the
// player record, packs and unpacks save folders, dumps binary saves and packs as JSON.
// Exit codes: 0 done, 1 bad input (the message names the file and what is wrong), 2 usage.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/crypto/Crypto.hpp"
#include "engine/platform/Files.hpp"
#include "engine/serialization/Json.hpp"
#include "framework/storage/BinarySaveFile.hpp"
#include "framework/storage/GZipUtil.hpp"
#include "framework/storage/Rijndael.hpp"
#include "framework/storage/SaveKey.hpp"
#include "framework/storage/StorageError.hpp"

namespace {

using QuorvelFramework::Runtime::BinarySaveFile;
using QuorvelFramework::Runtime::GZipUtil;
using QuorvelFramework::Runtime::SaveKey;

constexpr int ExitOk = 0;
constexpr int ExitBadInput = 1;
constexpr int ExitUsage = 2;

// Packs larger than this report their progress.
constexpr std::uint64_t ProgressThreshold = 8u << 20;

constexpr std::string_view Usage =
    R"(usage: savetool COMMAND ARGUMENTS [--key-file FILE] [--output FILE]

  decrypt FILE        print the JSON text of an encrypted record (such as UserData.json)
  encrypt FILE        print the encrypted record of a JSON text file
  pack DIR OUT        pack the folder DIR into the pack file OUT
  unpack PACK DIR     unpack the pack file PACK into the folder DIR (created if missing)
  dump FILE           print a binary save file or a pack file as JSON

  --key-file FILE     the save key: the key text in a file; otherwise $SKARDEN_SAVE_KEY,
                      otherwise the key file that ships with the game's content
  --output FILE       write the result of decrypt or encrypt to FILE (replaced whole)
  --help              show this text
  --version           show the program's version

exit codes: 0 done, 1 bad input, 2 usage
)";

// A failure of the input, reported with exit code 1.
struct BadInput {
    // Printed after "savetool: " with nothing added, so whoever throws it has to put the file's
    // name in.
    std::string message;
};

struct Arguments {
    // The command comes first, then its files, in the order typed.
    std::vector<std::string> positional;
    std::optional<std::string> keyFile;
    std::optional<std::string> output;
    bool help = false;
    bool version = false;
    // Why the command line was refused, when it was.
    std::string refusal;
};

// Sorts words into options and positionals without judging the command, so options may stand
// before, between or after the files. A repeated option keeps its last value. Parsing stops at the
// first refusal with the fields only partly filled, so the caller must look at the refusal before
// anything else.
Arguments Parse(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            arguments.help = true;
        } else if (argument == "--version") {
            arguments.version = true;
        } else if (argument == "--key-file" || argument == "--output") {
            // The next word becomes the value whatever it looks like, even if it starts with "--";
            // only the end of the command line counts as a missing value.
            if (i + 1 >= argc) {
                arguments.refusal = std::string(argument) + " needs a value";
                return arguments;
            }
            (argument == "--key-file" ? arguments.keyFile : arguments.output) = argv[++i];
        } else if (argument.starts_with("--")) {
            arguments.refusal = "unknown option '" + std::string(argument) + "'";
            return arguments;
        } else {
            // Only a leading "--" marks an unknown option, so a word such as "-x" ends up here as
            // a positional.
            arguments.positional.emplace_back(argument);
        }
    }
    return arguments;
}

std::string ReadFile(const std::string& file) {
    std::string error;
    auto content = Engine::Files::ReadAll(file, &error);
    if (!content) {
        throw BadInput{error};
    }
    return *content;
}

// A key file named on the command line is the only one tried: if it fails, the run ends instead of
// going on to the environment or the shipped key.
std::string Key(const Arguments& arguments) {
    SaveKey::Found key =
        arguments.keyFile ? SaveKey::FromFile(*arguments.keyFile) : SaveKey::Resolve();
    if (!key.Ok()) {
        throw BadInput{key.Error};
    }
    return key.Key;
}

void Emit(const Arguments& arguments, const std::string& text) {
    // Printed text gets a newline for the terminal; a file gets exactly the text, with nothing
    // added.
    if (!arguments.output) {
        std::cout << text << '\n';
        return;
    }
    if (auto error = Engine::Files::WriteAtomically(*arguments.output, text)) {
        throw BadInput{*error};
    }
}

void Decrypt(const Arguments& arguments, const std::string& file) {
    // The key is settled first, so a key problem is reported before the record is read.
    const std::string key = Key(arguments);
    std::string plain;
    try {
        // ReadFile throws BadInput, which the handler below does not catch, so an unreadable file
        // keeps its own message and is not reported as a wrong key.
        plain = QuorvelFramework::Runtime::Rijndael::RijndaelDecrypt(ReadFile(file), key);
    } catch (const Engine::Crypto::CryptoError& error) {
        throw BadInput{file + ": does not decrypt under the save key: " + error.what()};
    }
    Emit(arguments, plain);
}

void Encrypt(const Arguments& arguments, const std::string& file) {
    const std::string key = Key(arguments);
    std::string plain = ReadFile(file);
    // Only a JSON text is a record the game can read back.
    if (!nlohmann::json::accept(plain)) {
        throw BadInput{file + ": is not a JSON text"};
    }
    // Line ends at the close of the file are dropped, since editors and the printing form of
    // decrypt add one. A record sent through decrypt and back is then encrypted without the extra
    // newline.
    while (!plain.empty() && (plain.back() == '\n' || plain.back() == '\r')) {
        plain.pop_back();
    }
    Emit(arguments, QuorvelFramework::Runtime::Rijndael::RijndaelEncrypt(plain, key));
}

void Pack(const std::string& folder, const std::string& pack) {
    // Integer division takes -1 / 10 to 0, so nothing is printed below 10%. After that there is
    // one line for each new ten: 12 prints, 19 does not, 20 does.
    int reported = -1;
    // Packing and unpacking stream, so a pack of any size is fine here.
    GZipUtil::Compress(
        folder, pack,
        [&](std::uint64_t done, std::uint64_t total) {
            // This also returns for a total of 0, which keeps the division below from dividing by
            // zero.
            if (total < ProgressThreshold) {
                return;
            }
            const int percent = static_cast<int>(done * 100 / total);
            if (percent / 10 != reported / 10) {
                reported = percent;
                std::cerr << "savetool: packing " << folder << ": " << percent << "%\n";
            }
        },
        Engine::Gzip::NoOutputLimit);
}

void Unpack(const std::string& pack, const std::string& folder) {
    std::error_code error;
    // A folder that already exists is no error, so the error code is tested and not the returned
    // bool, which is false in that case.
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw BadInput{"cannot create the folder " + folder + ": " + error.message()};
    }
    GZipUtil::DeCompress(pack, folder, Engine::Gzip::NoOutputLimit);
}

// A view, not a copy: the string must outlive the span and stay unchanged while it is used, so do
// not pass a temporary whose span is kept.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

nlohmann::ordered_json DumpPack(const std::string& file) {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    try {
        for (const auto& entry : GZipUtil::ListPack(file, Engine::Gzip::NoOutputLimit)) {
            nlohmann::ordered_json item = {{"FileName", entry.FileName}, {"IsFile", entry.IsFile}};
            // Entries without a size are listed without the field, not with a 0.
            if (entry.Size) {
                item["Size"] = *entry.Size;
            }
            entries.push_back(std::move(item));
        }
    } catch (const QuorvelFramework::Runtime::StorageError& error) {
        throw BadInput{error.what()};
    }
    return {{"Pack", file}, {"Entries", std::move(entries)}};
}

// Reads in stages, each needing the one before: header, payload, object graph, JSON. The first
// stage to fail ends the dump with the file's name and the reason.
nlohmann::ordered_json DumpBinarySave(const std::string& file, const std::string& content) {
    const auto data = Bytes(content);
    std::string error;
    auto header = BinarySaveFile::ReadHeader(data, error);
    if (!header) {
        throw BadInput{file + ": " + error};
    }
    // Another signature only gives a warning on standard error. The dump goes on, and the file is
    // refused only if a later stage cannot read it.
    if (header->Signature != QuorvelFramework::Runtime::BinarySaveHeader::DefaultSignature) {
        std::cerr << "savetool: " << file << ": the signature is not that of a binary save\n";
    }
    auto payload = BinarySaveFile::Payload(data, *header, error);
    if (!payload) {
        throw BadInput{file + ": " + error};
    }
    auto graph = BinarySaveFile::ReadGraph(*payload);
    if (!graph.Ok()) {
        throw BadInput{file + ": " + graph.Error()};
    }
    auto object = Engine::Nrbf::ToJson(graph.Get());
    if (!object.Ok()) {
        throw BadInput{file + ": " + object.Error()};
    }
    // "Compressed" is told from the first bytes of the payload, not from a header field. The
    // ordered JSON type prints the fields in the order written here.
    return {{"BinarySave", file},
            {"MainVersion", header->MainVersion},
            {"SubVersion", header->SubVersion},
            {"Compressed", GZipUtil::IsGZipHeader(*payload)},
            {"Object", object.Take()}};
}

// A pack is listed as it streams (packs may be far larger than memory); a binary save is small
// and read whole.
bool StartsAsGzip(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw BadInput{"cannot open " + file + ": " + std::strerror(errno)};
    }
    std::string head(2, '\0');
    in.read(head.data(), 2);
    // A file shorter than two bytes is cut to what was read, so the padding zeros are not taken
    // for content.
    head.resize(static_cast<std::size_t>(in.gcount()));
    return GZipUtil::IsGZipHeader(Bytes(head));
}

void Dump(const std::string& file) {
    nlohmann::ordered_json dump =
        StartsAsGzip(file) ? DumpPack(file) : DumpBinarySave(file, ReadFile(file));
    // File names in a pack may not be valid UTF-8. Bad bytes are printed as the replacement
    // character, where the default handler would throw and lose the whole dump.
    std::cout << dump.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

// Returns only for success or wrong usage; a failure on the input leaves as an exception that main
// turns into exit code 1.
int Run(const Arguments& arguments) {
    const auto& words = arguments.positional;
    const std::string command = words.empty() ? "" : words[0];
    const auto count = words.size();
    // The count includes the command itself, so "decrypt FILE" is 2 and "pack DIR OUT" is 3. A
    // known command with the wrong count falls through to the usage text, as an unknown one does.
    if ((command == "decrypt" || command == "encrypt" || command == "dump") && count == 2) {
        if (command == "decrypt") {
            Decrypt(arguments, words[1]);
        } else if (command == "encrypt") {
            Encrypt(arguments, words[1]);
        } else {
            Dump(words[1]);
        }
        return ExitOk;
    }
    if ((command == "pack" || command == "unpack") && count == 3) {
        if (command == "pack") {
            Pack(words[1], words[2]);
        } else {
            Unpack(words[1], words[2]);
        }
        return ExitOk;
    }
    // Here the text answers a mistake and goes to standard error; --help prints the same text to
    // standard output.
    std::cerr << Usage;
    return ExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    const Arguments arguments = Parse(argc, argv);
    // The refusal comes before help and version, so "--help --bogus" exits with 2. Help in turn
    // wins over version, and both win over a command.
    if (!arguments.refusal.empty()) {
        std::cerr << "savetool: " << arguments.refusal << " (savetool --help lists the commands)\n";
        return ExitUsage;
    }
    if (arguments.help) {
        std::cout << Usage;
        return ExitOk;
    }
    if (arguments.version) {
        std::cout << "savetool " SKARDEN_VERSION "\n";
        return ExitOk;
    }
    try {
        return Run(arguments);
    } catch (const BadInput& failure) {
        std::cerr << "savetool: " << failure.message << '\n';
    } catch (const QuorvelFramework::Runtime::StorageError& failure) {
        std::cerr << "savetool: " << failure.what() << '\n';
    } catch (const std::exception& failure) {
        std::cerr << "savetool: " << failure.what() << '\n';
    }
    // The handlers above all end up here, so a failure they catch prints one message and exits
    // with 1.
    return ExitBadInput;
}
