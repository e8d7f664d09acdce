/*
 * Starts a channel's ads from its configuration and sends rewarded-video requests down one of two
 * routes: the mediation manager over the simulated network, or the maker's library through
 * QuorvelAdsSDK. OnStart loads the configuration and opens the route its platform asks for;
 * m_AdInitSuccess then gates loading and showing. The mediation route opens only once the
 * network's report has reached the main thread, while the maker's route is marked as started right
 * after its init call. On both routes the caller's callback hears true for a reward and is not
 * called otherwise.
 */
#include "framework/ads/AdsComponent.hpp"

#include <optional>
#include <string>
#include <utility>

#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/ads/MediationAdsManager.hpp"
#include "framework/ads/QuorvelAdsCallback.hpp"
#include "framework/ads/QuorvelAdsSDK.hpp"
#include "framework/core/Log.hpp"
#include "framework/core/Loom.hpp"

namespace QuorvelFramework::Runtime {

namespace {

// Shared by the whole program: StartMediation builds its network from these, and the desktop
// version of the maker's library reads them again at each init and show.
Engine::Ads::NetworkSettings s_NetworkSettings;

// The mediation service's start, heard on its thread; the outcome is taken over on the main
// thread.
class InitListener final : public Engine::Ads::InitListener {
  public:
    explicit InitListener(std::function<void()> ready) : m_Ready(std::move(ready)) {}
    void OnInitSuccess() override {
        Log::Debug("初始化成功");
        // Queued instead of called here, because the callback touches the component and its
        // manager, which belong to the main thread.
        Loom::QueueOnMainThread(m_Ready);
    }
    // Nothing is queued on a failure, so m_AdInitSuccess stays false and later load and show
    // requests return at once.
    void OnInitFailed(const std::string& message) override { Log::Debug("初始化失败 " + message); }

  private:
    std::function<void()> m_Ready;
};

}  // namespace

void AdsComponent::SetNetworkSettings(const Engine::Ads::NetworkSettings& settings) {
    s_NetworkSettings = settings;
}

const Engine::Ads::NetworkSettings& AdsComponent::NetworkSettingsInUse() {
    return s_NetworkSettings;
}

// False means that no video started, either because the overlay's object is already gone or
// because the overlay refused; in the first case `done` is dropped without a call.
bool AdsComponent::Screen::Play(float seconds, float leaveAfter, std::function<void(bool)> done) {
    Engine::Ads::RewardVideoOverlay* screen = overlay.Get();
    return screen != nullptr && screen->Play(seconds, leaveAfter, std::move(done));
}

// Only keeps the path. It has to be set before OnStart, which reads it once; with an empty path no
// ads are started.
void AdsComponent::UseConfiguration(std::string_view resourcePath) {
    m_ConfigurationPath = resourcePath;
}

// Without a loaded configuration the platform keeps its default, Upsdk, for which no video is ever
// ready.
void AdsComponent::OnStart() {
    InitAds();
    if (m_AdConfig) {
        m_CurrentAdsPlatform = m_AdConfig->AdsPlatform;
    }
}

// The manager holds a plain reference to the network and is not used between the two resets. Once
// m_Mediation is null, a ready callback still waiting in the queue returns without doing anything.
void AdsComponent::OnDestroy() {
    m_Network.reset();
    m_Mediation.reset();
    if (UsesMakerLibrary()) {
        QuorvelAdsSDK::Shutdown();
    }
}

// Asks the configuration and not m_CurrentAdsPlatform, so it answers false when no configuration
// was loaded.
bool AdsComponent::UsesMakerLibrary() const {
    return m_AdConfig && (m_AdConfig->AdsPlatform == AdsPlatform::Vivo ||
                          m_AdConfig->AdsPlatform == AdsPlatform::Oppo ||
                          m_AdConfig->AdsPlatform == AdsPlatform::Mi);
}

void AdsComponent::InitAds() {
    if (m_ConfigurationPath.empty()) {
        return;
    }
    m_AdConfig = AdConfig::Load(m_ConfigurationPath);
    if (!m_AdConfig) {
        return;
    }
    Log::Debug("开始初始化广告");
    switch (m_AdConfig->AdsPlatform) {
        case AdsPlatform::MediationAds:
            StartMediation();
            break;
        case AdsPlatform::Vivo:
        case AdsPlatform::Oppo:
        case AdsPlatform::Mi:
            StartMakerLibrary();
            break;
        // No route is opened for these two, so m_AdInitSuccess stays false.
        case AdsPlatform::Upsdk:
        case AdsPlatform::Toutiao:
            break;
    }
    Log::Debug("m_CurrentAdsPlatform{0}", m_AdConfig->AdsPlatform);
}

void AdsComponent::StartMediation() {
    m_Network = std::make_unique<Engine::Ads::SimulatedAdNetwork>(s_NetworkSettings);
    // If no overlay can be made, m_Screen keeps an empty handle and its Play answers false.
    if (Engine::Ads::RewardVideoOverlay* overlay =
            Engine::Ads::RewardVideoOverlay::Create(GetScene(), &Owner())) {
        m_Screen.overlay = overlay;
    }
    m_Network->SetScreen(&m_Screen);
    m_Mediation = std::make_shared<MediationAdsManager>(*m_Network);
    // The network may answer after this component is destroyed, so the callback holds a handle
    // that it can test, not a bare pointer.
    const Engine::Ref<AdsComponent> self(this);
    // Called last, when the screen and the manager are in place: the callback gives up if
    // m_Mediation is null.
    m_Network->Initialize(m_AdConfig->AppId, m_AdConfig->AppKey,
                          std::make_shared<InitListener>([self] {
                              AdsComponent* ads = self.Get();
                              if (ads == nullptr || ads->m_Mediation == nullptr) {
                                  return;
                              }
                              ads->m_AdInitSuccess = true;
                              // Loads the first video ahead of any request, so that a later one
                              // can find it ready.
                              ads->m_Mediation->LoadVideo(ads->m_AdConfig->RewardVideoId);
                          }));
}

void AdsComponent::StartMakerLibrary() {
    QuorvelAdsSDK::Init(m_AdConfig->AdsPlatform, m_AdConfig->AppId);
    if (m_AdConfig->ShowSplash) {
        QuorvelAdsSDK::ShowSplashAd(m_AdConfig->SplashId, "Skarden", m_AdConfig->SplashDescription,
                                    Orientation::Vertical);
    }
    // This route waits for no report; IsRewardVideoReady also asks the library itself whether it
    // has started.
    m_AdInitSuccess = true;
}

bool AdsComponent::IsRewardVideoReady() {
    // A channel without ad support has nothing to show, so its callers say so; the maker's
    // library decides about its videos itself once it is there.
    if (UsesMakerLibrary()) {
        return m_AdInitSuccess && QuorvelAdsSDK::Started();
    }
    // The platform becomes MediationAds only from a loaded configuration, so testing it first also
    // guards the use of m_AdConfig.
    return m_CurrentAdsPlatform == AdsPlatform::MediationAds && m_Mediation != nullptr &&
           m_Mediation->IsReady(m_AdConfig->RewardVideoId);
}

// Does nothing for the maker's platforms, whose videos are requested only when they are shown.
void AdsComponent::LoadRewardVideo() {
    if (m_AdInitSuccess && m_CurrentAdsPlatform == AdsPlatform::MediationAds) {
        m_Mediation->LoadVideo(m_AdConfig->RewardVideoId);
    }
}

void AdsComponent::ShowRewardVideo(std::function<void(bool)> callBack) {
    if (!m_AdInitSuccess || !callBack) {
        return;
    }
    if (UsesMakerLibrary()) {
        ShowMakerVideo(std::move(callBack));
        return;
    }
    if (m_CurrentAdsPlatform != AdsPlatform::MediationAds) {
        return;
    }
    // The final true lets the manager load a video first when none is ready, and then try to show
    // it once more.
    m_Mediation->ShowVideo(
        m_AdConfig->RewardVideoId,
        [callBack = std::move(callBack)] {
            Log::Debug("The rewarded video paid its reward.");
            callBack(true);
        },
        true);
}

void AdsComponent::ShowMakerVideo(std::function<void(bool)> callBack) {
    using Callbacks = QuorvelAdsCallback;
    // This request's handlers replace the last one's. The first reward reply pays and ends the
    // request; an error, or a video closed before its reward, ends it with nothing.
    auto pending = std::make_shared<std::function<void(bool)>>(std::move(callBack));
    // Both handlers share `pending`, so whichever runs first empties it for the other. The
    // handlers are cleared before the grant runs, because the grant may start a new request whose
    // handlers must survive. With three reward replies the first one pays, and the next two find
    // no handler left from this request.
    const auto reward = [pending](const std::optional<std::string>&) {
        std::function<void(bool)> grant = std::exchange(*pending, nullptr);
        Callbacks::ClearAll();
        if (grant) {
            Log::Debug("The rewarded video paid its reward.");
            grant(true);
        }
    };
    const auto end = [pending](const std::optional<std::string>& reason) {
        *pending = nullptr;
        Callbacks::ClearAll();
        Log::Debug("The rewarded video ended without a reward: {0}", reason.value_or("?"));
    };
    // Clearing first also removes a handler of the other reward kind. The new ones are set before
    // the show call, so that no reply can come ahead of them.
    Callbacks::ClearAll();
    Callbacks::RewardVideoErrorCallback = end;
    Callbacks::RewardVideoFailedCallback = end;
    // On Vivo the full-screen ad's "InterstitialShow" reply counts as the reward; Oppo and Mi pay
    // on "RewardVerifyComplete".
    if (m_AdConfig->AdsPlatform == AdsPlatform::Vivo) {
        Callbacks::InterstitialShowCallback = reward;
        QuorvelAdsSDK::ShowInterstitialAd(m_AdConfig->InterstitialId);
    } else {
        Callbacks::RewardVerifyCompleteCallback = reward;
        QuorvelAdsSDK::ShowRewardAd(m_AdConfig->RewardVideoId);
    }
}

}  // namespace QuorvelFramework::Runtime
