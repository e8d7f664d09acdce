#include "framework/ads/AdsComponent.hpp"

#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/ads/MediationAdsManager.hpp"
#include "framework/core/Log.hpp"
#include "framework/core/Loom.hpp"

namespace QuorvelFramework::Runtime {

namespace {

Engine::Ads::NetworkSettings s_NetworkSettings;

// The mediation service's start, heard on its thread; the outcome is taken over on the main
// thread.
class InitListener final : public Engine::Ads::InitListener {
  public:
    explicit InitListener(std::function<void()> ready) : m_Ready(std::move(ready)) {}
    void OnInitSuccess() override {
        Log::Debug("初始化成功");
        Loom::QueueOnMainThread(m_Ready);
    }
    void OnInitFailed(const std::string& message) override { Log::Debug("初始化失败 " + message); }

  private:
    std::function<void()> m_Ready;
};

}  // namespace

void AdsComponent::SetNetworkSettings(const Engine::Ads::NetworkSettings& settings) {
    s_NetworkSettings = settings;
}

bool AdsComponent::Screen::Play(float seconds, float leaveAfter, std::function<void(bool)> done) {
    Engine::Ads::RewardVideoOverlay* screen = overlay.Get();
    return screen != nullptr && screen->Play(seconds, leaveAfter, std::move(done));
}

void AdsComponent::UseConfiguration(std::string_view resourcePath) {
    m_ConfigurationPath = resourcePath;
}

void AdsComponent::OnStart() {
    InitAds();
    if (m_AdConfig) {
        m_CurrentAdsPlatform = m_AdConfig->AdsPlatform;
    }
}

void AdsComponent::OnDestroy() {
    m_Network.reset();
    m_Mediation.reset();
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
            Log::Warning("The maker's ad library is not available on this desktop; ads stay off.");
            break;
        case AdsPlatform::Upsdk:
        case AdsPlatform::Toutiao:
            break;
    }
    Log::Debug("m_CurrentAdsPlatform{0}", m_AdConfig->AdsPlatform);
}

void AdsComponent::StartMediation() {
    m_Network = std::make_unique<Engine::Ads::SimulatedAdNetwork>(s_NetworkSettings);
    if (Engine::Ads::RewardVideoOverlay* overlay =
            Engine::Ads::RewardVideoOverlay::Create(GetScene(), &Owner())) {
        m_Screen.overlay = overlay;
    }
    m_Network->SetScreen(&m_Screen);
    m_Mediation = std::make_shared<MediationAdsManager>(*m_Network);
    const Engine::Ref<AdsComponent> self(this);
    m_Network->Initialize(m_AdConfig->AppId, m_AdConfig->AppKey,
                          std::make_shared<InitListener>([self] {
                              AdsComponent* ads = self.Get();
                              if (ads == nullptr || ads->m_Mediation == nullptr) {
                                  return;
                              }
                              ads->m_AdInitSuccess = true;
                              ads->m_Mediation->LoadVideo(ads->m_AdConfig->RewardVideoId);
                          }));
}

bool AdsComponent::IsRewardVideoReady() {
    // A channel without ad support has nothing to show, so its callers say so.
    return m_CurrentAdsPlatform == AdsPlatform::MediationAds && m_Mediation != nullptr &&
           m_Mediation->IsReady(m_AdConfig->RewardVideoId);
}

void AdsComponent::LoadRewardVideo() {
    if (m_AdInitSuccess && m_CurrentAdsPlatform == AdsPlatform::MediationAds) {
        m_Mediation->LoadVideo(m_AdConfig->RewardVideoId);
    }
}

void AdsComponent::ShowRewardVideo(std::function<void(bool)> callBack) {
    if (!m_AdInitSuccess || m_CurrentAdsPlatform != AdsPlatform::MediationAds || !callBack) {
        return;
    }
    m_Mediation->ShowVideo(
        m_AdConfig->RewardVideoId,
        [callBack = std::move(callBack)] {
            Log::Debug("The rewarded video paid its reward.");
            callBack(true);
        },
        true);
}

}  // namespace QuorvelFramework::Runtime
