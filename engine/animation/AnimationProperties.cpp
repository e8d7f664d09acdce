/*
 * Decides which property names animation clips may use and finds what handles them. The engine's
 * own names are matched against a fixed table, while the others are split at the dot and looked up
 * in a list that Register fills at run time. Register refuses a group name that is built in or
 * already taken, so a name has one meaning wherever it is looked up.
 */
#include "engine/animation/AnimationProperties.hpp"

#include <algorithm>
#include <array>

namespace Engine {

namespace {

struct Group {
    std::string name;
    std::vector<std::string> members;
    PropertyResolver resolver;
};

// The list is created on first use, so a registration made during static initialisation still
// finds it ready.
std::vector<Group>& Groups() {
    static std::vector<Group> groups;
    return groups;
}

struct BuiltinGroup {
    std::string_view name;
    AnimationProperties::Builtin kind;
};

constexpr std::array<BuiltinGroup, 3> kAxisGroups{{
    {"localPosition", AnimationProperties::Builtin::LocalPosition},
    {"localEulerAngles", AnimationProperties::Builtin::LocalEulerAngles},
    {"localScale", AnimationProperties::Builtin::LocalScale},
}};
constexpr std::string_view kActive = "active";

// Cuts at the first dot, so "material.a.b" gives the group "material" and the member "a.b". Both
// results are views into `property` and last only as long as its text.
bool Split(std::string_view property, std::string_view& group, std::string_view& member) {
    const std::size_t dot = property.find('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    group = property.substr(0, dot);
    member = property.substr(dot + 1);
    return !group.empty() && !member.empty();
}

bool IsBuiltinGroup(std::string_view name) {
    return name == kActive || std::any_of(kAxisGroups.begin(), kAxisGroups.end(),
                                          [name](const BuiltinGroup& g) { return g.name == name; });
}

}  // namespace

bool AnimationProperties::Register(std::string group, std::vector<std::string> members,
                                   PropertyResolver resolver) {
    auto& groups = Groups();
    if (IsBuiltinGroup(group) || std::any_of(groups.begin(), groups.end(),
                                             [&](const Group& g) { return g.name == group; })) {
        return false;
    }
    groups.push_back({std::move(group), std::move(members), std::move(resolver)});
    return true;
}

AnimationProperties::Builtin AnimationProperties::ParseBuiltin(std::string_view property,
                                                               int& axis) {
    axis = 0;
    if (property == kActive) {
        return Builtin::Active;
    }
    std::string_view group;
    std::string_view member;
    // The length is tested before the character is read. The letters x, y and z follow one
    // another, so "localPosition.y" gives axis 1, while "localPosition.w" falls below the range
    // and is no built-in.
    if (!Split(property, group, member) || member.size() != 1 || member[0] < 'x' ||
        member[0] > 'z') {
        return Builtin::None;
    }
    for (const BuiltinGroup& candidate : kAxisGroups) {
        if (candidate.name == group) {
            axis = member[0] - 'x';
            return candidate.kind;
        }
    }
    return Builtin::None;
}

// The pointer refers to an element of the registered list, so do not keep it across a later
// Register, which may move the elements. `member` can be set even when the result is null.
const PropertyResolver* AnimationProperties::Find(std::string_view property,
                                                  std::string_view& member) {
    std::string_view group;
    if (!Split(property, group, member)) {
        return nullptr;
    }
    for (const Group& candidate : Groups()) {
        if (candidate.name != group) {
            continue;
        }
        const bool allowed = candidate.members.empty() ||
                             std::find(candidate.members.begin(), candidate.members.end(),
                                       member) != candidate.members.end();
        // The search ends at the first group with this name, because Register lets no second one
        // in.
        return allowed ? &candidate.resolver : nullptr;
    }
    return nullptr;
}

bool AnimationProperties::IsKnown(std::string_view property) {
    int axis = 0;
    std::string_view member;
    return ParseBuiltin(property, axis) != Builtin::None || Find(property, member) != nullptr;
}

}  // namespace Engine
