#include "framework/network/ServerComponent.hpp"

#include <initializer_list>
#include <memory>

#include "engine/crypto/Crypto.hpp"
#include "engine/net/HttpClient.hpp"
#include "engine/scene/Object.hpp"
#include "framework/core/Log.hpp"

namespace QuorvelFramework::Runtime {

namespace {

constexpr const char* LocalHost = "http://127.0.0.1:";
constexpr std::string_view FeedbackThanks = "感谢您的反馈";

Engine::HttpForm MakeForm(
    std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
    Engine::HttpForm form;
    for (const auto& [name, value] : fields) {
        form.AddField(std::string(name), std::string(value));
    }
    return form;
}

}  // namespace

const Engine::FieldList<ServerComponent>& ServerComponent::Fields() {
    static const auto fields = Engine::FieldList<ServerComponent>()
                                   .Field("UseLocalHost", &ServerComponent::UseLocalHost)
                                   .Field("Port", &ServerComponent::Port)
                                   .Field("Domain", &ServerComponent::Domain)
                                   .Field("LogPort", &ServerComponent::LogPort)
                                   .Field("LogDomain", &ServerComponent::LogDomain);
    return fields;
}

std::string ServerComponent::Url() const {
    return UseLocalHost ? LocalHost + Port : Domain + ":" + Port;
}

std::string ServerComponent::LogUrl() const {
    return UseLocalHost ? LocalHost + LogPort : LogDomain + ":" + LogPort;
}

void ServerComponent::SetToastHook(std::function<void(std::string_view)> hook) {
    m_ToastHook = std::move(hook);
}

void ServerComponent::SetClearLogHook(std::function<void()> hook) {
    m_ClearLogHook = std::move(hook);
}

void ServerComponent::Post(std::string url, Engine::HttpForm form, Completed completed) {
    Engine::HttpClient::Of(GetScene()).Post(std::move(url), std::move(form), std::move(completed));
}

void ServerComponent::PostIgnoringAnswer(std::string url, Engine::HttpForm form) {
    Post(std::move(url), std::move(form), [](const Engine::HttpRequest& request) {
        if (!request.Succeeded()) {
            Log::Warning(request.Error());
        }
    });
}

void ServerComponent::LogIn(std::string_view platform, std::string_view id) {
    PostIgnoringAnswer(Url() + "/logIn", MakeForm({{"platform", platform}, {"id", id}}));
}

void ServerComponent::LogOut(std::string_view platform, std::string_view id) {
    PostIgnoringAnswer(Url() + "/logOut", MakeForm({{"platform", platform}, {"id", id}}));
}

void ServerComponent::UploadData(std::string_view str, std::string_view replay) {
    Engine::HttpForm form = MakeForm({{"uploadData", str}, {"versionCode", m_VersionCode}});
    if (!replay.empty()) {
        form.AddField("replay",
                      Engine::Crypto::Base64Encode(std::span(
                          reinterpret_cast<const std::uint8_t*>(replay.data()), replay.size())));
    }
    PostIgnoringAnswer(Url() + "/uploadData", std::move(form));
}

void ServerComponent::GetRankInfo(std::string rankType, std::string_view id,
                                  RankCompleted completed) {
    Engine::HttpForm form = MakeForm({{"rankType", rankType}});
    if (!id.empty()) {
        form.AddField("id", std::string(id));
    }
    Completed completion;
    if (completed) {
        completion = [completed = std::move(completed), rankType = std::move(rankType)](
                         const Engine::HttpRequest& request) { completed(request, rankType); };
    }
    Post(Url() + "/getRankInfo", std::move(form), std::move(completion));
}

void ServerComponent::GetDetailInfo(std::string_view key, Completed completed) {
    Post(Url() + "/getDetailInfo", MakeForm({{"key", key}}), std::move(completed));
}

void ServerComponent::ModifyName(std::string_view playerName, std::string_view id,
                                 Completed completed) {
    Post(Url() + "/modifyName", MakeForm({{"id", id}, {"playerName", playerName}}),
         std::move(completed));
}

Engine::Task ServerComponent::UploadLog(Engine::HttpForm form) {
    // The task runs on the caller's host and may outlive this component.
    const Engine::Ref<ServerComponent> self(this);
    const std::shared_ptr<const Engine::HttpRequest> request =
        Engine::HttpClient::Of(GetScene()).Post(LogUrl() + "/uploadLog", std::move(form));
    // A named wait: GCC 12 destroys a temporary awaited in a coroutine twice.
    const Engine::WaitUntil finished{[request] { return request->IsDone(); }};
    co_await finished;
    if (!request->Succeeded()) {
        Log::Error(request->Error());
        co_return;
    }
    Log::Debug("上传成功 " + std::string(request->ResponseHeader("Player").value_or("")));
    ServerComponent* server = self.Get();
    if (server == nullptr) {
        co_return;
    }
    if (server->m_ToastHook) {
        server->m_ToastHook(FeedbackThanks);
    } else {
        Log::Info("No toast component yet to show \"{0}\"", FeedbackThanks);
    }
    if (server->m_ClearLogHook) {
        server->m_ClearLogHook();
    } else {
        Log::Info("No debug component yet to clear the collected log");
    }
}

}  // namespace QuorvelFramework::Runtime
