/*
 * Turns a sound's name into its value by comparing it with the entries in turn; case counts, so
 * "button" finds nothing.
 */
#include "framework/services/AudioEnum.hpp"

namespace QuorvelFramework::Runtime {

std::optional<AudioEnum> AudioAsset::Parse(std::string_view name) {
    using Traits = EnumTraits<AudioEnum>;
    for (std::size_t i = 0; i < Traits::Names.size(); ++i) {
        if (Traits::Names[i] == name) {
            return Traits::Values[i];
        }
    }
    return std::nullopt;
}

}  // namespace QuorvelFramework::Runtime
