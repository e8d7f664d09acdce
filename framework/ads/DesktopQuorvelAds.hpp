#pragma once

namespace QuorvelFramework::Runtime {

// Answers the maker's ad library's class on a desktop as the simulated ad network behaves (the
// settings of AdsComponent::SetNetworkSettings: fill, failures, early closes, video length,
// reward replies). A reward ad or the full-screen ad plays in a video overlay of the library's
// own; watched to the end it replies "RewardVerifyComplete" (the full-screen ad
// "InterstitialShow") with the placement id, once for each reward reply the settings ask for;
// closed early it replies "RewardVideoFailed", and no fill, a failure or a video already
// playing reply "RewardVideoError", each with a reason. Replies are the library's JSON
// messages to QuorvelAdsReceiver, on the main thread. Registering again starts it afresh.
void RegisterDesktopQuorvelAds();

}  // namespace QuorvelFramework::Runtime
