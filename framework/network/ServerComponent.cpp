/*
 * Talks to the game server over HTTP: each request builds a form, gets its address from Url or
 * LogUrl and is posted through the scene's HttpClient. LogIn, LogOut and UploadData ignore a
 * successful answer and log a failed one, while the ranking, detail and rename requests hand the
 * answer to the caller's callback. UploadLog is a coroutine that waits for its own request and
 * then runs the toast and clear-log hooks, or writes a log line for a hook that is not set.
 */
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

// An address in one piece, made with the room it needs.
std::string Address(std::initializer_list<std::string_view> parts) {
    std::string address;
    std::size_t size = 0;
    for (const std::string_view part : parts) {
        size += part.size();
    }
    address.reserve(size);
    for (const std::string_view part : parts) {
        address += part;
    }
    return address;
}

// `extra`: room for fields the caller adds afterwards.
Engine::HttpForm MakeForm(
    std::initializer_list<std::pair<std::string_view, std::string_view>> fields,
    std::size_t extra = 0) {
    Engine::HttpForm form;
    form.ReserveFields(fields.size() + extra);
    for (const auto& [name, value] : fields) {
        form.AddField(std::string(name), std::string(value));
    }
    return form;
}

}  // namespace

const Engine::FieldList<ServerComponent>& ServerComponent::Fields() {
    // Static, so the list is built once, on the first call, and the returned reference stays
    // valid.
    static const auto fields = Engine::FieldList<ServerComponent>()
                                   .Field("UseLocalHost", &ServerComponent::UseLocalHost)
                                   .Field("Port", &ServerComponent::Port)
                                   .Field("Domain", &ServerComponent::Domain)
                                   .Field("LogPort", &ServerComponent::LogPort)
                                   .Field("LogDomain", &ServerComponent::LogDomain);
    return fields;
}

std::string ServerComponent::Url(std::string_view path) const {
    // LocalHost already ends in ":", so only the other form adds one. No scheme or slash is added
    // here: Domain is used as it stands, and `path` has to begin with "/".
    return UseLocalHost ? Address({LocalHost, Port, path}) : Address({Domain, ":", Port, path});
}

std::string ServerComponent::LogUrl(std::string_view path) const {
    return UseLocalHost ? Address({LocalHost, LogPort, path})
                        : Address({LogDomain, ":", LogPort, path});
}

void ServerComponent::SetToastHook(std::function<void(std::string_view)> hook) {
    // Replaces any earlier hook; an empty function unsets it.
    m_ToastHook = std::move(hook);
}

void ServerComponent::SetClearLogHook(std::function<void()> hook) {
    m_ClearLogHook = std::move(hook);
}

void ServerComponent::Post(std::string url, Engine::HttpForm form, Completed completed) {
    Engine::HttpClient::Of(GetScene()).Post(std::move(url), std::move(form), std::move(completed));
}

void ServerComponent::PostIgnoringAnswer(std::string url, Engine::HttpForm form) {
    // The callback captures nothing, so it does not depend on this component still existing when
    // the answer arrives.
    Post(std::move(url), std::move(form), [](const Engine::HttpRequest& request) {
        if (!request.Succeeded()) {
            Log::Warning(request.Error());
        }
    });
}

void ServerComponent::LogIn(std::string_view platform, std::string_view id) {
    PostIgnoringAnswer(Url("/logIn"), MakeForm({{"platform", platform}, {"id", id}}));
}

void ServerComponent::LogOut(std::string_view platform, std::string_view id) {
    PostIgnoringAnswer(Url("/logOut"), MakeForm({{"platform", platform}, {"id", id}}));
}

void ServerComponent::UploadData(std::string_view str, std::string_view replay) {
    Engine::HttpForm form =
        MakeForm({{"uploadData", str}, {"versionCode", m_VersionCode}}, replay.empty() ? 0 : 1);
    // The replay is arbitrary bytes, so it travels as Base64 text, four characters for every three
    // bytes. An empty replay sends no field at all.
    if (!replay.empty()) {
        form.AddField("replay",
                      Engine::Crypto::Base64Encode(std::span(
                          reinterpret_cast<const std::uint8_t*>(replay.data()), replay.size())));
    }
    PostIgnoringAnswer(Url("/uploadData"), std::move(form));
}

void ServerComponent::GetRankInfo(std::string rankType, std::string_view id,
                                  RankCompleted completed) {
    // The form copies `rankType` here, before the lambda below moves it away; the order matters.
    Engine::HttpForm form = MakeForm({{"rankType", rankType}}, id.empty() ? 0 : 1);
    if (!id.empty()) {
        form.AddField("id", std::string(id));
    }
    Completed completion;
    // An empty callback stays empty. Wrapping it would make a non-empty one that calls an empty
    // one when the answer arrives.
    if (completed) {
        completion = [completed = std::move(completed), rankType = std::move(rankType)](
                         const Engine::HttpRequest& request) { completed(request, rankType); };
    }
    Post(Url("/getRankInfo"), std::move(form), std::move(completion));
}

void ServerComponent::GetDetailInfo(std::string_view key, Completed completed) {
    Post(Url("/getDetailInfo"), MakeForm({{"key", key}}), std::move(completed));
}

void ServerComponent::ModifyName(std::string_view playerName, std::string_view id,
                                 Completed completed) {
    // The parameters and the form fields are in different orders, and both values are string
    // views, so the compiler would not notice a swap.
    Post(Url("/modifyName"), MakeForm({{"id", id}, {"playerName", playerName}}),
         std::move(completed));
}

// Up to the first wait the body uses `this` directly, so the component must be alive when the task
// starts. After the wait it goes through `self` only.
Engine::Task ServerComponent::UploadLog(Engine::HttpForm form) {
    // The task runs on the caller's host and may outlive this component.
    const Engine::Ref<ServerComponent> self(this);
    const std::shared_ptr<const Engine::HttpRequest> request =
        Engine::HttpClient::Of(GetScene()).Post(LogUrl("/uploadLog"), std::move(form));
    // A named wait: GCC 12 destroys a temporary awaited in a coroutine twice.
    const Engine::WaitUntil finished{[request] { return request->IsDone(); }};
    co_await finished;
    if (!request->Succeeded()) {
        Log::Error(request->Error());
        co_return;
    }
    Log::Debug("上传成功 " + std::string(request->ResponseHeader("Player").value_or("")));
    // Looked up only after the wait, as the component may have been destroyed meanwhile; the
    // upload has still succeeded and been logged.
    ServerComponent* server = self.Get();
    if (server == nullptr) {
        co_return;
    }
    if (server->m_ToastHook) {
        server->m_ToastHook(FeedbackThanks);
    } else {
        Log::Info("No toast component yet to show \"{0}\"", FeedbackThanks);
    }
    // Reached only after a successful upload, so a failed one leaves the collected log in place
    // for another try.
    if (server->m_ClearLogHook) {
        server->m_ClearLogHook();
    } else {
        Log::Info("No debug component yet to clear the collected log");
    }
}

}  // namespace QuorvelFramework::Runtime
