#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace QuorvelFramework::Runtime {

// Reads a folder pack's serialized form (after gzip) piece by piece and tells a visitor its
// entries, in list order, and the files' contents, in pieces, so that no file is ever held
// whole. Takes the form GZipUtil::SerializeEntries writes (every entry, then every content)
// and the one PackWriter writes (each content right after its entry); a content must come
// after an entry that names it. Throws StorageError ("not a folder pack: …", with the offset)
// for anything else.
class PackReader {
  public:
    // Fills the span with the next bytes of the form; 0 at its end.
    using Source = std::function<std::size_t(std::span<std::uint8_t>)>;

    class Visitor {
      public:
        virtual ~Visitor() = default;
        // An entry; content is 0 for none, else the id its bytes will come under (which an
        // earlier entry may have named too: then they came already).
        virtual void Entry(const std::string& name, bool isFile, std::int32_t content) = 0;
        // The bytes of a content, in pieces; size is their total.
        virtual void ContentStart(std::int32_t content, std::uint64_t size) = 0;
        virtual void ContentPiece(std::span<const std::uint8_t> piece) = 0;
        virtual void ContentEnd() = 0;
    };

    PackReader(Source source, Visitor& visitor) : m_Source(std::move(source)), m_Visitor(visitor) {}

    // The whole form, up to its end record, then the source to its end.
    void Read();

  private:
    struct Metadata {
        std::string Name;
        std::vector<std::string> Names;
        std::vector<std::uint8_t> Kinds;
        std::vector<std::uint8_t> Primitives;
    };
    // A member's value: a primitive's bytes, a string, a reference, or null.
    struct Slot {
        enum class Kind { Primitive, String, Reference, Null } What = Kind::Null;
        std::int32_t Id = 0;
        std::string Text;
        std::uint64_t Bits = 0;
    };

    [[noreturn]] void Fail(const std::string& what) const;
    void Fill(std::size_t count);
    std::uint8_t U8();
    std::int32_t I32();
    std::int32_t Count(const char* what);
    std::string Text();
    void TypeInfo(std::uint8_t kind, Metadata& into);
    Metadata ReadMetadata(bool system);
    Slot ReadSlot(std::uint8_t kind, std::uint8_t primitive);
    void ReadClass(std::int32_t id, const Metadata& metadata);
    void ReadList(const Metadata& metadata, const std::vector<Slot>& values);
    void ReadEntry(std::int32_t id, const Metadata& metadata, const std::vector<Slot>& values);
    void ReadItems(std::int32_t id, std::int32_t length);
    void ReadContent();

    Source m_Source;
    Visitor& m_Visitor;
    std::vector<std::uint8_t> m_Buffer;
    std::size_t m_At = 0;
    std::uint64_t m_Offset = 0;

    std::int32_t m_RootId = 0;
    std::int32_t m_ItemsId = 0;
    std::int32_t m_Size = -1;
    std::vector<std::int32_t> m_Items;
    std::size_t m_NextItem = 0;
    std::map<std::int32_t, Metadata> m_Metadata;
    std::map<std::int32_t, std::string> m_Strings;
    std::set<std::int32_t> m_Libraries;
    // Contents named by entries and not yet read, those read, and those no entry had named
    // when they came (which no later entry may name).
    std::set<std::int32_t> m_Named;
    std::set<std::int32_t> m_Read;
    std::set<std::int32_t> m_Skipped;
};

}  // namespace QuorvelFramework::Runtime
