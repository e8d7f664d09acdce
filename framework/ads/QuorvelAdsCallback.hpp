#pragma once

#include <functional>
#include <optional>
#include <string>

namespace QuorvelFramework::Runtime {

// The callbacks the game registers for the replies of the maker's ad library, each taking the
// reply's first parameter (none when it is not a text). Set and called on the main thread; a
// callback stays set until it is replaced or cleared.
struct QuorvelAdsCallback {
    using Callback = std::function<void(const std::optional<std::string>&)>;

    static inline Callback RewardVerifyCompleteCallback;
    static inline Callback RewardVideoFailedCallback;
    static inline Callback RewardVideoErrorCallback;
    static inline Callback InterstitialShowCallback;

    static void ClearAll() {
        RewardVerifyCompleteCallback = nullptr;
        RewardVideoFailedCallback = nullptr;
        RewardVideoErrorCallback = nullptr;
        InterstitialShowCallback = nullptr;
    }
};

}  // namespace QuorvelFramework::Runtime
