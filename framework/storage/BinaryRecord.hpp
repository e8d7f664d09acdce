#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/serialization/Graph.hpp"

// How a plain record becomes one class of the binary serialization format and back: its class
// and library names and its members in declaration order, listed once next to the record:
//
//     static const BinaryRecord<Progress>& Binary() {
//         static const auto record = BinaryRecord<Progress>("Skarden.Progress", "Assembly-CSharp")
//                                        .Member("Level", &Progress::Level)
//                                        .Member("Name", &Progress::Name);
//         return record;
//     }
//
// Member kinds: bool, int32, int64, float, double, text, byte[] (std::vector<uint8_t>), int32[]
// and string[] (std::vector of them).
namespace QuorvelFramework::Runtime {

// The codec of one member kind: its declared type, how a value is written, how it is read.
template <class F>
struct BinaryMember;

namespace BinaryDetail {

template <Engine::Nrbf::PrimitiveType Type>
struct Primitive {
    static Engine::Nrbf::MemberType Declared() {
        return Engine::Nrbf::MemberType::OfPrimitive(Type);
    }
    static bool Check(const Engine::Nrbf::Value& value, std::string& error) {
        if (!value.IsPrimitive() || value.Primitive().Type() != Type) {
            error = std::string("expected ") + Engine::Nrbf::TypeName(Type);
            return false;
        }
        return true;
    }
};

// A one-dimensional array of the element type, or a null (read as empty).
inline const Engine::Nrbf::Array* ArrayOf(const Engine::Nrbf::Value& value,
                                          const Engine::Nrbf::MemberType& element,
                                          std::string& error) {
    const Engine::Nrbf::Array* array = value.AsArray();
    if (array == nullptr || array->Lengths.size() != 1 || !(array->Element == element)) {
        error = "expected a one-dimensional array of the member's element type";
        return nullptr;
    }
    return array;
}

}  // namespace BinaryDetail

template <>
struct BinaryMember<bool> : BinaryDetail::Primitive<Engine::Nrbf::PrimitiveType::Boolean> {
    static Engine::Nrbf::Value Write(Engine::Nrbf::Graph&, bool value) {
        return Engine::Nrbf::PrimitiveValue::Boolean(value);
    }
    static bool Read(const Engine::Nrbf::Value& value, bool& out, std::string& error) {
        if (!Check(value, error)) {
            return false;
        }
        out = value.Primitive().AsBool();
        return true;
    }
};

template <>
struct BinaryMember<std::int32_t> : BinaryDetail::Primitive<Engine::Nrbf::PrimitiveType::Int32> {
    static Engine::Nrbf::Value Write(Engine::Nrbf::Graph&, std::int32_t value) {
        return Engine::Nrbf::PrimitiveValue::Int32(value);
    }
    static bool Read(const Engine::Nrbf::Value& value, std::int32_t& out, std::string& error) {
        if (!Check(value, error)) {
            return false;
        }
        out = static_cast<std::int32_t>(value.Primitive().AsSigned());
        return true;
    }
};

template <>
struct BinaryMember<std::int64_t> : BinaryDetail::Primitive<Engine::Nrbf::PrimitiveType::Int64> {
    static Engine::Nrbf::Value Write(Engine::Nrbf::Graph&, std::int64_t value) {
        return Engine::Nrbf::PrimitiveValue::Int64(value);
    }
    static bool Read(const Engine::Nrbf::Value& value, std::int64_t& out, std::string& error) {
        if (!Check(value, error)) {
            return false;
        }
        out = value.Primitive().AsSigned();
        return true;
    }
};

template <>
struct BinaryMember<float> : BinaryDetail::Primitive<Engine::Nrbf::PrimitiveType::Single> {
    static Engine::Nrbf::Value Write(Engine::Nrbf::Graph&, float value) {
        return Engine::Nrbf::PrimitiveValue::Single(value);
    }
    static bool Read(const Engine::Nrbf::Value& value, float& out, std::string& error) {
        if (!Check(value, error)) {
            return false;
        }
        out = static_cast<float>(value.Primitive().AsReal());
        return true;
    }
};

template <>
struct BinaryMember<double> : BinaryDetail::Primitive<Engine::Nrbf::PrimitiveType::Double> {
    static Engine::Nrbf::Value Write(Engine::Nrbf::Graph&, double value) {
        return Engine::Nrbf::PrimitiveValue::Double(value);
    }
    static bool Read(const Engine::Nrbf::Value& value, double& out, std::string& error) {
        if (!Check(value, error)) {
            return false;
        }
        out = value.Primitive().AsReal();
        return true;
    }
};

// A text member; a null reads as empty.
template <>
struct BinaryMember<std::string> {
    static Engine::Nrbf::MemberType Declared() { return Engine::Nrbf::MemberType::OfString(); }
    static Engine::Nrbf::Value Write(Engine::Nrbf::Graph&, const std::string& value) {
        return Engine::Nrbf::Value(value);
    }
    static bool Read(const Engine::Nrbf::Value& value, std::string& out, std::string& error) {
        if (value.IsNull()) {
            out.clear();
            return true;
        }
        if (!value.IsString()) {
            error = "expected a string";
            return false;
        }
        out = value.String();
        return true;
    }
};

// byte[], kept packed; a null reads as empty.
template <>
struct BinaryMember<std::vector<std::uint8_t>> {
    static Engine::Nrbf::MemberType Declared() {
        return Engine::Nrbf::MemberType::OfPrimitiveArray(Engine::Nrbf::PrimitiveType::Byte);
    }
    static Engine::Nrbf::Value Write(Engine::Nrbf::Graph& graph,
                                     const std::vector<std::uint8_t>& value) {
        return Engine::Nrbf::Value(graph.AddBytes(value));
    }
    static bool Read(const Engine::Nrbf::Value& value, std::vector<std::uint8_t>& out,
                     std::string& error) {
        if (value.IsNull()) {
            out.clear();
            return true;
        }
        const auto* array = BinaryDetail::ArrayOf(
            value, Engine::Nrbf::MemberType::OfPrimitive(Engine::Nrbf::PrimitiveType::Byte), error);
        if (array == nullptr) {
            return false;
        }
        out = array->Packed;
        return true;
    }
};

// int32[] and string[]; a null reads as empty.
template <class E>
requires(std::same_as<E, std::int32_t> ||
         std::same_as<E, std::string>) struct BinaryMember<std::vector<E>> {
    static Engine::Nrbf::MemberType Element() { return BinaryMember<E>::Declared(); }
    static Engine::Nrbf::MemberType Declared() {
        if constexpr (std::same_as<E, std::string>) {
            return Engine::Nrbf::MemberType::OfStringArray();
        } else {
            return Engine::Nrbf::MemberType::OfPrimitiveArray(Engine::Nrbf::PrimitiveType::Int32);
        }
    }
    static Engine::Nrbf::Value Write(Engine::Nrbf::Graph& graph, const std::vector<E>& value) {
        Engine::Nrbf::Array& array =
            graph.AddArray(Element(), {static_cast<std::int32_t>(value.size())});
        for (std::size_t i = 0; i < value.size(); ++i) {
            array.Set(i, BinaryMember<E>::Write(graph, value[i]));
        }
        return Engine::Nrbf::Value(array);
    }
    static bool Read(const Engine::Nrbf::Value& value, std::vector<E>& out, std::string& error) {
        out.clear();
        if (value.IsNull()) {
            return true;
        }
        const auto* array = BinaryDetail::ArrayOf(value, Element(), error);
        if (array == nullptr) {
            return false;
        }
        out.resize(array->Size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (!BinaryMember<E>::Read(array->At(i), out[i], error)) {
                error = "element " + std::to_string(i) + ": " + error;
                return false;
            }
        }
        return true;
    }
};

template <class T>
class BinaryRecord {
  public:
    BinaryRecord(std::string className, std::string library) {
        auto info = std::make_shared<Engine::Nrbf::ClassInfo>();
        info->Name = std::move(className);
        info->Library = std::move(library);
        m_Info = std::move(info);
    }

    // Append a member; the stream keeps the order of these calls.
    template <class F>
    BinaryRecord& Member(std::string name, F T::*member) {
        auto info = std::make_shared<Engine::Nrbf::ClassInfo>(*m_Info);
        info->Add(name, BinaryMember<F>::Declared());
        m_Info = std::move(info);
        m_Members.push_back(
            {[member](Engine::Nrbf::Graph& graph, const T& value) {
                 return BinaryMember<F>::Write(graph, value.*member);
             },
             [member](const Engine::Nrbf::Value& value, T& out, std::string& error) {
                 return BinaryMember<F>::Read(value, out.*member, error);
             }});
        return *this;
    }

    const std::string& ClassName() const { return m_Info->Name; }

    // The record as a graph whose root is its class.
    Engine::Nrbf::Graph ToGraph(const T& value) const {
        Engine::Nrbf::Graph graph;
        Engine::Nrbf::Class& root = graph.AddClass(m_Info);
        for (std::size_t i = 0; i < m_Members.size(); ++i) {
            root.Values[i] = m_Members[i].write(graph, value);
        }
        graph.Root = Engine::Nrbf::Value(root);
        return graph;
    }

    // The record read from a graph. None, with the reason, when the root is not an instance of
    // this class or a member holds a value of another kind. A member the stream lacks keeps its
    // value in T{} (an older format version wrote fewer members; its upgrade step fills them);
    // members the record does not know are ignored.
    std::optional<T> FromGraph(const Engine::Nrbf::Graph& graph, std::string& error) const {
        const Engine::Nrbf::Class* root = graph.Root.AsClass();
        if (root == nullptr || root->Name() != ClassName()) {
            error = "the stored object is not a " + ClassName();
            return std::nullopt;
        }
        T value{};
        for (std::size_t i = 0; i < m_Members.size(); ++i) {
            const std::string& name = m_Info->MemberNames[i];
            const Engine::Nrbf::Value* stored = root->Find(name);
            if (stored != nullptr && !m_Members[i].read(*stored, value, error)) {
                error = ClassName() + "." + name + ": " + error;
                return std::nullopt;
            }
        }
        return value;
    }

  private:
    struct Codec {
        std::function<Engine::Nrbf::Value(Engine::Nrbf::Graph&, const T&)> write;
        std::function<bool(const Engine::Nrbf::Value&, T&, std::string&)> read;
    };
    std::shared_ptr<const Engine::Nrbf::ClassInfo> m_Info;
    std::vector<Codec> m_Members;
};

// A record that lists its binary form: `static const BinaryRecord<T>& Binary()`.
template <class T>
concept BinarySerializable = std::default_initializable<T> && requires {
    { T::Binary() } -> std::same_as<const BinaryRecord<T>&>;
};

}  // namespace QuorvelFramework::Runtime
