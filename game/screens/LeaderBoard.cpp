/*
 * Fetches the distance ranking from the server, shows it in a lasting set of rows and lets the
 * player change their name. OnCreate builds the rows; each readable answer then passes through
 * Fill, which writes or hides rows, and Arrange, which stacks the visible ones. A rename runs from
 * the save button through FreeRename or PaidRename to ModifyName and ends in OnRenamed, with
 * m_Renaming and m_RenamePaid carrying its state between these steps. Server and video callbacks
 * hold a Ref to the board and do nothing if it is gone.
 */
#include "game/screens/LeaderBoard.hpp"

#include <algorithm>
#include <optional>

#include "engine/assets/Assets.hpp"
#include "engine/assets/Template.hpp"
#include "engine/net/HttpRequest.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRect.hpp"
#include "framework/core/Log.hpp"
#include "framework/network/ServerComponent.hpp"
#include "game/ConstantColor.hpp"
#include "game/Game.hpp"
#include "game/RewardVideo.hpp"
#include "game/lobby/LeaderBoardInfo.hpp"
#include "game/round/CentralControlComponent.hpp"
#include "game/screens/LobbyComponent.hpp"
#include "game/screens/ScreenTexts.hpp"

namespace Skarden {

using QuorvelFramework::Log;

namespace {

constexpr const char* kDistanceRank = "DistanceRank";

Engine::Ui::Text* Label(const Engine::SceneObject* row, std::string_view path) {
    Engine::SceneObject* child = row != nullptr ? row->Find(path) : nullptr;
    return child != nullptr ? child->GetComponent<Engine::Ui::Text>() : nullptr;
}

void SetLabel(const Engine::SceneObject* row, std::string_view path, std::string_view text) {
    if (Engine::Ui::Text* label = Label(row, path)) {
        label->SetText(text);
    }
}

Engine::Ui::Button* ButtonAt(const Engine::SceneObject* root, std::string_view path) {
    Engine::SceneObject* child = root != nullptr ? root->Find(path) : nullptr;
    Engine::Ui::Button* button =
        child != nullptr ? child->GetComponent<Engine::Ui::Button>() : nullptr;
    if (button == nullptr) {
        Log::Error("The leaderboard has no button '{0}'.", path);
    }
    return button;
}

}  // namespace

const Engine::FieldList<LeaderBoard>& LeaderBoard::Fields() {
    static const auto fields = Engine::FieldList<LeaderBoard>()
                                   .Field("ScrollRect", &LeaderBoard::ScrollRect)
                                   .Field("ItemTemplate", &LeaderBoard::ItemTemplate)
                                   .Field("ModifyPanel", &LeaderBoard::ModifyPanel)
                                   .Field("InputField", &LeaderBoard::InputField)
                                   .Field("Me", &LeaderBoard::Me);
    return fields;
}

void LeaderBoard::OnCreate() {
    BuildRows();
    const Engine::Ref<LeaderBoard> self(this);
    auto bind = [&](const Engine::SceneObject* root, std::string_view path,
                    void (LeaderBoard::*action)()) {
        if (Engine::Ui::Button* button = ButtonAt(root, path)) {
            button->OnClick().AddListener([self, action] {
                if (LeaderBoard* board = self.Get()) {
                    (board->*action)();
                }
            });
        }
    };
    bind(&Owner(), "Window/Close", &LeaderBoard::Close);
    bind(&Owner(), "Window/Rename", &LeaderBoard::ShowModifyNamePanel);
    bind(ModifyPanel.Get(), "Background/Close", &LeaderBoard::HideModifyNamePanel);
}

void LeaderBoard::OnEnable() {
    // Activation before OnStart is skipped and OnStart sends that first request itself, so the
    // first showing asks once and later ones ask from here.
    if (m_Started) {
        GetLeaderBoardInfo();
    }
}

void LeaderBoard::OnStart() {
    m_Started = true;
    GetLeaderBoardInfo();
}

void LeaderBoard::BuildRows() {
    Engine::Ui::ScrollView* list = ScrollRect.Get();
    Engine::UiRect* content = list != nullptr ? list->Content() : nullptr;
    if (content == nullptr) {
        Log::Error("The leaderboard's list has no content to hold its rows.");
        return;
    }
    Engine::SceneObject& holder = content->Owner();
    // Rows already in the scene come first and the template only tops the list up: with 3 of them,
    // Item4 to Item49 are made. The order in Items is the rank order that Fill relies on.
    Items.clear();
    for (std::size_t i = 0; i < holder.ChildCount(); ++i) {
        Items.emplace_back(holder.Child(i));
    }
    const std::shared_ptr<const Engine::Template> row = Engine::Assets::LoadTemplate(ItemTemplate);
    if (row == nullptr) {
        Log::Error("The leaderboard's row template '{0}' cannot be loaded.", ItemTemplate);
        return;
    }
    for (std::size_t i = Items.size(); i < kRowCount; ++i) {
        Engine::SceneObject* item = row->Instantiate(GetScene(), &holder);
        if (item == nullptr) {
            return;
        }
        item->SetName("Item" + std::to_string(i + 1));
        // Made rows alternate by index: Item4 (index 3) is white and Item5 (index 4) takes
        // LeaderBoardEvenItemColor. Rows from the scene keep their own colour.
        if (auto* background = item->GetComponent<Engine::Ui::Image>()) {
            background->SetColor(i % 2 == 1 ? glm::vec4(1.0f)
                                            : Constant::Color::LeaderBoardEvenItemColor);
        }
        Items.emplace_back(item);
    }
    Arrange();
}

// Hidden rows take no slot, so the visible ones close up. Three visible rows sit at 0, -80 and
// -160, y being negative downwards, and the content becomes 240 high; each row keeps its own x.
void LeaderBoard::Arrange() {
    Engine::Ui::ScrollView* list = ScrollRect.Get();
    Engine::UiRect* content = list != nullptr ? list->Content() : nullptr;
    if (content == nullptr) {
        return;
    }
    float shown = 0.0f;
    for (const Engine::Ref<Engine::SceneObject>& item : Items) {
        Engine::SceneObject* row = item.Get();
        if (row == nullptr || !row->ActiveSelf()) {
            continue;
        }
        if (auto* rect = row->GetComponent<Engine::UiRect>()) {
            rect->SetAnchoredPosition(glm::vec2(rect->AnchoredPosition().x, -shown * kRowPitch));
        }
        shown += 1.0f;
    }
    content->SetSizeDelta(glm::vec2(content->SizeDelta().x, shown * kRowPitch));
    // The content may just have shrunk, so the scroll position is pulled back to the new end; this
    // has to follow the resize.
    list->SetOffset(std::min(list->Offset(), list->MaxOffset()));
}

void LeaderBoard::GetLeaderBoardInfo() {
    const Engine::Ref<LeaderBoard> self(this);
    Game::Server()->GetRankInfo(kDistanceRank, Game::CentralControl()->UserData.PlayerId,
                                [self](const Engine::HttpRequest& request, const std::string&) {
                                    LeaderBoard* board = self.Get();
                                    if (board == nullptr) {
                                        return;
                                    }
                                    // A failed request or an unreadable body leaves the rows
                                    // showing what they had before.
                                    if (!request.Succeeded()) {
                                        Log::Warning("The ranking did not come: {0}",
                                                     request.Error());
                                        return;
                                    }
                                    std::string error;
                                    if (std::optional<LeaderBoardInfo> info =
                                            LeaderBoardInfo::FromJson(request.Body(), error)) {
                                        board->Fill(*info);
                                    } else {
                                        Log::Warning("The ranking cannot be read: {0}", error);
                                    }
                                });
}

// Name decides how many entries there are, and Id and Score are read at the same index, so all
// three lists must be equally long.
void LeaderBoard::Fill(const LeaderBoardInfo& info) {
    const UserData& record = Game::CentralControl()->UserData;
    // Stays empty when the player is in none of the rows, which selects the off-board text below;
    // otherwise index 6 reads as rank 7.
    std::optional<std::size_t> own;
    for (std::size_t i = 0; i < Items.size(); ++i) {
        Engine::SceneObject* row = Items[i].Get();
        if (row == nullptr) {
            continue;
        }
        // The first four rows carry their rank labels (and the top three their medals).
        if (i >= 4) {
            SetLabel(row, "LeftArrow/RankLabel", std::to_string(i + 1));
        }
        // With 10 entries, rows 11 onwards are hidden, not destroyed, so a longer ranking later
        // can use them again.
        if (i >= info.Name.size()) {
            row->SetActive(false);
            continue;
        }
        const bool mine = info.Id[i] == record.PlayerId;
        if (mine) {
            own = i;
        }
        const glm::vec4& colour =
            mine ? Constant::Color::LeaderBoardMeColor : Constant::Color::LeaderBoardOtherColor;
        for (const char* path : {"Text", "Score"}) {
            if (Engine::Ui::Text* label = Label(row, path)) {
                label->SetColor(colour);
            }
        }
        SetLabel(row, "Text", info.Name[i]);
        SetLabel(row, "Score", info.Score[i] + "m");
        row->SetActive(true);
    }
    Arrange();

    Engine::SceneObject* me = Me.Get();
    if (Engine::Ui::Text* rank = Label(me, "LeftArrow/RankLabel")) {
        if (own) {
            rank->SetText(std::to_string(*own + 1));
            rank->SetFontSize(kMeRankFontSize);
        } else {
            rank->SetText(ScreenTexts::Localized(ScreenTexts::OffBoard));
            rank->SetFontSize(kOffBoardFontSize);
        }
    }
    // Name and score come from the player's own record, not from the answer, so they are present
    // even off the board.
    SetLabel(me, "Text", record.PlayerName);
    SetLabel(me, "Score", std::to_string(record.BestScore) + "m");
}

void LeaderBoard::Close() {
    // Closed first so that the rename panel is not still open when the board is shown again.
    HideModifyNamePanel();
    // In the lobby the backdrop stays while another dialog is open.
    if (auto* lobby = dynamic_cast<LobbyComponent*>(Game::LobbySlot().Find())) {
        lobby->HideDialog(&Owner());
        return;
    }
    Owner().SetActive(false);
    if (Engine::SceneObject* parent = Owner().Parent()) {
        parent->SetActive(false);
    }
}

void LeaderBoard::ShowModifyNamePanel() {
    Engine::SceneObject* panel = ModifyPanel.Get();
    if (panel == nullptr) {
        return;
    }
    panel->SetActive(true);
    const bool paid = Game::CentralControl()->UserData.HasModifyName;
    if (Engine::Ui::Button* save = ButtonAt(panel, "Background/Save")) {
        // The listener is replaced at each opening; otherwise they would pile up and one click
        // would run several of them. The new one also fixes, for this opening, whether the rename
        // is free or paid.
        save->OnClick().RemoveAllListeners();
        const Engine::Ref<LeaderBoard> self(this);
        save->OnClick().AddListener([self, paid] {
            if (LeaderBoard* board = self.Get()) {
                paid ? board->PaidRename() : board->FreeRename();
            }
        });
    }
    if (Engine::SceneObject* marker = panel->Find("Background/Save/Ad")) {
        // The video marker is hidden while a video already watched has not yet been spent.
        marker->SetActive(paid && !m_RenamePaid);
    }
}

void LeaderBoard::HideModifyNamePanel() {
    if (Engine::SceneObject* panel = ModifyPanel.Get()) {
        panel->SetActive(false);
    }
}

// Counts characters of UTF-8 text by their first byte. "Ana?" is 3 + 2 = 5, and a three-byte
// character counts 2 at its lead byte and nothing for the two bytes after it. The limit of 12
// therefore allows twelve ASCII letters or six wide characters.
int LeaderBoard::GetLength(std::string_view str) {
    int length = 0;
    for (std::size_t i = 0; i < str.size(); ++i) {
        const auto byte = static_cast<unsigned char>(str[i]);
        // Continuation bytes belong to the character their lead byte counted.
        if ((byte & 0xC0) == 0x80) {
            continue;
        }
        length += byte < 0x80 && byte != '?' ? 1 : 2;
    }
    return length;
}

bool LeaderBoard::JudgeName() {
    // A missing input field counts as an empty name, so once this check passes ModifyName can use
    // InputField without testing it.
    const std::string name = InputField.Get() != nullptr ? InputField->GetText() : std::string();
    if (name.empty()) {
        ScreenTexts::Toast(ScreenTexts::NameEmpty);
        return false;
    }
    if (GetLength(name) > kMaxNameLength) {
        ScreenTexts::Toast(ScreenTexts::NameTooLong);
        return false;
    }
    return true;
}

void LeaderBoard::FreeRename() {
    if (JudgeName()) {
        ModifyName();
    }
}

void LeaderBoard::PaidRename() {
    // The name is judged before a video is offered, so the player does not watch one for a name
    // that would be refused here.
    if (!JudgeName() || m_Renaming) {
        return;
    }
    // A video watched earlier whose rename failed still counts, so a retry needs no second one.
    if (m_RenamePaid) {
        ModifyName();
        return;
    }
    const Engine::Ref<LeaderBoard> self(this);
    OfferRewardVideo([self] {
        if (LeaderBoard* board = self.Get()) {
            // Recorded before sending: if the field has since been edited to a bad name, or the
            // request fails, the payment is kept for the next try.
            board->m_RenamePaid = true;
            board->ModifyName();
        }
    });
}

void LeaderBoard::ModifyName() {
    // One rename at a time, and never one the server would refuse for its width.
    if (m_Renaming || !JudgeName()) {
        return;
    }
    m_Renaming = true;
    // One copy is both sent and handed to OnRenamed, so the record gets the name that was sent
    // even if the field is edited while waiting.
    const std::string name = InputField->GetText();
    const Engine::Ref<LeaderBoard> self(this);
    Game::Server()->ModifyName(name, Game::CentralControl()->UserData.PlayerId,
                               [self, name](const Engine::HttpRequest& request) {
                                   if (LeaderBoard* board = self.Get()) {
                                       board->OnRenamed(request, name);
                                   }
                               });
}

void LeaderBoard::OnRenamed(const Engine::HttpRequest& request, const std::string& name) {
    // Cleared on success and failure alike, or a failed rename would block all later ones.
    m_Renaming = false;
    if (!request.Succeeded()) {
        Log::Warning("The rename did not go through; the name stays as it was: {0}",
                     request.Error());
        ScreenTexts::Toast(ScreenTexts::RenameFailed);
        return;
    }
    // The payment is used up only here, after the failure path has returned.
    m_RenamePaid = false;
    GetLeaderBoardInfo();
    CentralControlComponent* central = Game::CentralControl();
    central->UserData.PlayerName = name;
    central->UserData.HasModifyName = true;
    central->Save();
    ScreenTexts::Toast(ScreenTexts::RenameDone);
    HideModifyNamePanel();
}

}  // namespace Skarden
