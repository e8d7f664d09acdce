/*
 * Converts an object graph to JSON, as a value or as text. Emit writes nulls, primitives and
 * strings at once, but for a class or array Open only starts the JSON container and pushes a
 * frame. Run then calls Step until the stack is empty, each call filling one member or element of
 * the innermost frame or closing it. An object referenced from several places is written out in
 * full at each of them, which is why values and text are counted against limits and a cycle is an
 * error. Failures travel as JsonError and leave as a failed Result.
 */
#include "engine/serialization/Json.hpp"

#include <unordered_set>
#include <vector>

#include "engine/serialization/Wire.hpp"

namespace Engine::Nrbf {

namespace {

using nlohmann::json;

struct JsonError {
    std::string message;
};

// The low 62 bits hold the ticks and the top two the kind: a raw value of 2^62 + 5 gives ticks 5,
// kind 1.
constexpr std::uint64_t DateTimeTicksMask = (std::uint64_t{1} << 62) - 1;

json PrimitiveJson(const PrimitiveValue& value) {
    switch (value.Type()) {
        case PrimitiveType::Boolean:
            return value.AsBool();
        case PrimitiveType::Byte:
        case PrimitiveType::UInt16:
        case PrimitiveType::UInt32:
        case PrimitiveType::UInt64:
            return value.AsUnsigned();
        case PrimitiveType::SByte:
        case PrimitiveType::Int16:
        case PrimitiveType::Int32:
        case PrimitiveType::Int64:
        case PrimitiveType::TimeSpan:
            return value.AsSigned();
        case PrimitiveType::Double:
        case PrimitiveType::Single:
            return value.AsReal();
        case PrimitiveType::Decimal:
            return value.AsDecimal();
        case PrimitiveType::Char: {
            std::string text;
            Wire::AppendUtf8(static_cast<char32_t>(value.AsUnsigned()), text);
            return text;
        }
        case PrimitiveType::DateTime:
            // Each inner pair starts with a string, so the json library builds an object here, not
            // an array of arrays.
            return {{"ticks", value.AsUnsigned() & DateTimeTicksMask},
                    {"kind", value.AsUnsigned() >> 62}};
        case PrimitiveType::Null:
        case PrimitiveType::String:
            break;
    }
    return nullptr;
}

std::string Describe(const Object& object) {
    if (object.ObjectKind() == Object::Kind::Class) {
        return "object id " + std::to_string(object.Id) + " (class '" +
               static_cast<const Class&>(object).Name() + "')";
    }
    return "array id " + std::to_string(object.Id);
}

// Walks the graph with an explicit stack, so a deep graph cannot exhaust the call stack.
class Converter {
  public:
    explicit Converter(const JsonLimits& limits) : m_Limits(limits) {}

    // Meant for one call per Converter, since the totals are not reset. A class root becomes the
    // top-level object itself; any other root is wrapped, so a null root gives {"$root": null}.
    json Run(const Graph& graph) {
        json out;
        if (graph.Root.AsClass() != nullptr) {
            Emit(graph.Root, out);
        } else {
            out = json::object();
            Emit(graph.Root, out["$root"]);
        }
        while (!m_Stack.empty()) {
            Step();
        }
        return out;
    }

  private:
    struct Frame {
        const Object* object;
        // Points into the output tree, so the value must not move while its frame is open. Object
        // members sit in map nodes and stay put; arrays are reserved up front.
        json* target;
        std::size_t next;
    };

    [[noreturn]] static void Fail(std::string message) { throw JsonError{std::move(message)}; }

    void CountValues(std::size_t count) {
        // Compared by subtraction so that nothing can overflow: the total never passes the limit.
        // With a limit of 10 and 8 used, a count of 3 exceeds the 2 left and fails.
        if (count > m_Limits.MaxValues - m_Values) {
            Fail("the graph expands to more than " + std::to_string(m_Limits.MaxValues) +
                 " values");
        }
        m_Values += count;
    }

    void CountText(std::size_t bytes) {
        if (bytes > m_Limits.MaxTextBytes - m_TextBytes) {
            Fail("the graph expands to more than " + std::to_string(m_Limits.MaxTextBytes) +
                 " bytes of text");
        }
        m_TextBytes += bytes;
    }

    void Emit(const Value& value, json& target) {
        CountValues(1);
        if (value.IsNull()) {
            target = nullptr;
        } else if (value.IsPrimitive()) {
            target = PrimitiveJson(value.Primitive());
            // Some primitives turn into JSON strings, a Char for one, and their size is known only
            // after conversion.
            if (target.is_string()) {
                CountText(target.get_ref<const std::string&>().size());
            }
        } else if (value.IsString()) {
            // Counted before the copy, so text over the limit is never duplicated.
            CountText(value.String().size());
            target = value.String();
        } else {
            Open(value.Ref(), target);
        }
    }

    void Open(const Object& object, json& target) {
        // Holds just the objects now open, not all those seen: two members may share one object,
        // but an object reached from inside itself fails.
        if (m_OnPath.contains(&object)) {
            Fail("cycle: " + Describe(object) + " contains itself");
        }
        // The stack size is the current depth; with MaxDepth 2, opening a third nested object
        // fails.
        if (m_Stack.size() >= m_Limits.MaxDepth) {
            Fail("the graph nests deeper than " + std::to_string(m_Limits.MaxDepth) +
                 " levels at " + Describe(object));
        }
        if (object.ObjectKind() == Object::Kind::Class) {
            const auto& name = static_cast<const Class&>(object).Name();
            CountText(name.size());
            target = json::object();
            target["$class"] = name;
        } else {
            target = json::array();
            // Reserved once, so the element being filled never moves.
            target.get_ref<json::array_t&>().reserve(static_cast<const Array&>(object).Size());
        }
        m_OnPath.insert(&object);
        m_Stack.push_back({&object, &target, 0});
    }

    // Emit may push a frame and reallocate m_Stack, which invalidates the frame reference. So next
    // is advanced before Emit is called, and frame is not touched afterwards.
    void Step() {
        Frame& frame = m_Stack.back();
        json& target = *frame.target;
        if (frame.object->ObjectKind() == Object::Kind::Class) {
            const auto& object = static_cast<const Class&>(*frame.object);
            if (frame.next == object.Values.size()) {
                Close();
                return;
            }
            const std::size_t index = frame.next++;
            const std::string& name = object.Info().MemberNames[index];
            CountText(name.size());
            Emit(object.Values[index], target[name]);
        } else {
            const auto& array = static_cast<const Array&>(*frame.object);
            if (frame.next == array.Size()) {
                // All elements are complete and their frames closed by now, so no frame points
                // into the values Reshape moves.
                if (array.Lengths.size() > 1) {
                    Reshape(target, array.Lengths);
                }
                Close();
                return;
            }
            const std::size_t index = frame.next++;
            target.push_back(nullptr);
            // At returns a temporary, which is enough: a new frame keeps the address of the graph
            // object, not of the Value.
            Emit(array.At(index), target.back());
        }
    }

    void Close() {
        // Erased before the pop, which would lose the pointer. From here on the object may be
        // emitted again elsewhere.
        m_OnPath.erase(m_Stack.back().object);
        m_Stack.pop_back();
    }

    // Turn the flat, row-major elements of a multi-dimensional array into nested arrays.
    void Reshape(json& flat, const std::vector<std::int32_t>& lengths) {
        json current = std::move(flat);
        // Groups from the innermost dimension outwards. Lengths {2, 3, 4} with 24 items: the first
        // pass makes 6 arrays of 4, the second 2 arrays of 3 of those, and the outermost dimension
        // is the resulting array itself.
        for (std::size_t dimension = lengths.size(); dimension-- > 1;) {
            const auto group = static_cast<std::size_t>(lengths[dimension]);
            std::size_t groups = 1;
            for (std::size_t outer = 0; outer < dimension; ++outer) {
                const auto length = static_cast<std::size_t>(lengths[outer]);
                // An array with a zero length has no elements to count, yet {1000000, 0} still
                // asks for a million empty groups. Dividing the limit keeps the product from
                // overflowing, and the test for 0 avoids dividing by it.
                if (length != 0 && groups > m_Limits.MaxValues / length) {
                    Fail("the graph expands to more than " + std::to_string(m_Limits.MaxValues) +
                         " values");
                }
                groups *= length;
            }
            // The arrays added by nesting count as values too: 6 + 2 for {2, 3, 4}, on top of its
            // elements.
            CountValues(groups);
            auto& items = current.get_ref<json::array_t&>();
            // Lengths is a public field and can disagree with the stored elements; the indexing
            // below relies on an exact match.
            if (items.size() != groups * group) {
                Fail("an array's lengths do not match its " + std::to_string(items.size()) +
                     " elements");
            }
            json next = json::array();
            next.get_ref<json::array_t&>().reserve(groups);
            for (std::size_t g = 0; g < groups; ++g) {
                json part = json::array();
                for (std::size_t k = 0; k < group; ++k) {
                    part.push_back(std::move(items[g * group + k]));
                }
                next.push_back(std::move(part));
            }
            current = std::move(next);
        }
        flat = std::move(current);
    }

    JsonLimits m_Limits;
    std::size_t m_Values = 0;
    std::size_t m_TextBytes = 0;
    std::vector<Frame> m_Stack;
    std::unordered_set<const Object*> m_OnPath;
};

}  // namespace

Result<json> ToJson(const Graph& graph, const JsonLimits& limits) {
    try {
        // A fresh Converter per call starts the totals at zero. Exceptions other than JsonError
        // pass through to the caller.
        return Result<json>::Success(Converter(limits).Run(graph));
    } catch (const JsonError& error) {
        return Result<json>::Failure(error.message);
    }
}

Result<std::string> ToJsonText(const Graph& graph, int indent, const JsonLimits& limits) {
    auto converted = ToJson(graph, limits);
    if (!converted.Ok()) {
        return Result<std::string>::Failure(converted.Error());
    }
    return Result<std::string>::Success(
        converted.Get().dump(indent, ' ', false, json::error_handler_t::replace));
}

}  // namespace Engine::Nrbf
