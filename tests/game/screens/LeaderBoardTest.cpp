// The leaderboard in the real main scene against the real game server on loopback (and, for
// answers that server never gives, a stand-in one), worked by a scripted pointer.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "game/ConstantColor.hpp"
#include "game/RewardVideo.hpp"
#include "game/screens/LeaderBoard.hpp"
#include "game/screens/ScreenTexts.hpp"
#include "server/core/ServerHost.hpp"
#include "server/core/Store.hpp"
#include "tests/engine/net/LoopbackServer.hpp"
#include "tests/game/screens/ScreenScene.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Skarden::LeaderBoard;
namespace Texts = Skarden::ScreenTexts;

// Each test gets its own server with an empty database on disk, and the game is pointed at it by
// port alone. A test can therefore swap in a failing server halfway through with another
// UseServerPort call. The usual order is to seed scores with Rank and Best, call Open, then read
// rows or call Rename. Row, Find, ShownRows, MeRank and Rename use the pointers Open sets, so they
// must not run before it.
class LeaderBoardTest : public Testing::ScreenScene {
  protected:
    LeaderBoardTest() {
        host = std::make_unique<SkardenServer::ServerHost>(
            SkardenServer::OpenStore("sqlite:" + (server / "server.sqlite").string()),
            "test-id-key-0123456789abcdef", server / "uploads");
        // Port 0 lets the system choose a free port, so the real one has to be read from GamePort
        // after Start.
        host->Start({"127.0.0.1", 0}, {"127.0.0.1", 0});
        UseServerPort(host->GamePort());
        // Kept apart from the record because one test overwrites the record's PlayerId and still
        // has to find this player in the store.
        player = central->UserData.PlayerId;
    }

    // Players ranked above the asker: "p1" with `count` * 100 m down to "p<count>" with 100 m.
    void Rank(int count) {
        for (int i = 1; i <= count; ++i) {
            // With count 2 this gives p1 200 and p2 100, so a test can place its player by picking
            // a best above, between or below the hundreds.
            host->GetStore().SubmitBest("p" + std::to_string(i), "Racer" + std::to_string(i),
                                        (count + 1 - i) * 100);
        }
    }
    // The player's own best, in the record and on the server.
    void Best(std::int64_t metres) {
        central->UserData.BestScore = metres;
        // Goes straight into the store, so no upload by the game is needed before the ranking is
        // asked for.
        host->GetStore().SubmitBest(player, central->UserData.PlayerName, metres);
    }

    // The panel opened in the lobby's backdrop, and its first ranking arrived.
    LeaderBoard* Open() {
        // The first call creates the panel and later calls show the same one again, so a reopened
        // board keeps its rows and state.
        if (board == nullptr) {
            panel = OpenPanel("UIPrefab/LeaderBoard");
        } else {
            // Closing switches off the parent backdrop, and an active panel under an inactive
            // parent stays hidden, so the parent is switched on too.
            panel->Parent()->SetActive(true);
            panel->SetActive(true);
        }
        board = panel->GetComponent<LeaderBoard>();
        Settle();
        return board;
    }
    // The index is zero-based, and at() throws on a row that was never built instead of reading
    // past the list.
    Engine::SceneObject* Row(std::size_t i) { return board->Items.at(i).Get(); }
    Engine::SceneObject* Find(const char* path) { return panel->Find(path); }
    // Returns the indexes in ascending order rather than a count, so a gap between shown rows
    // would be noticed. ActiveSelf reads the row's own switch, whatever its parents do.
    std::vector<std::size_t> ShownRows() {
        std::vector<std::size_t> shown;
        for (std::size_t i = 0; i < board->Items.size(); ++i) {
            if (Row(i)->ActiveSelf()) {
                shown.push_back(i);
            }
        }
        return shown;
    }
    const Engine::Ui::Text* MeRank() {
        return Find("Window/Me/LeftArrow/RankLabel")->GetComponent<Engine::Ui::Text>();
    }

    // Type a name into the rename panel and press its save button.
    void Rename(const std::string& name) {
        // The toast of an earlier try has gone, so the one seen below is this try's.
        ASSERT_TRUE(RunUntil([this] { return !AnyToast(); }));
        // A refused or failed name leaves the panel open, so a second try must not click the
        // button behind it.
        if (!Find("ModifyPanel")->ActiveSelf()) {
            Click(Find("Window/Rename"));
        }
        Engine::SceneObject* field = Find("ModifyPanel/Background/InputField");
        Click(field);
        // Clears what an earlier try left in the field, since Type would otherwise add to it. An
        // empty name then really is submitted empty.
        board->InputField->SetText("");
        Type(name);
        Click(Find("ModifyPanel/Background/Save"));
        // Until the answer came: its toast shows then, for a second of game time, which frames
        // waiting on the network would soon use up.
        ASSERT_TRUE(RunUntil([this] { return !board->Renaming(); }));
    }

    // Declared before host, so it is destroyed after it: the server still has its database and
    // upload directory while it shuts down.
    Testing::TempDir server;
    std::unique_ptr<SkardenServer::ServerHost> host;
    std::string player;
    Engine::SceneObject* panel = nullptr;
    // Null until the first Open, which uses that to tell creating the panel from showing it again.
    LeaderBoard* board = nullptr;
};

// Nine racers hold 900 m down to 100 m and the player's 50 m comes tenth, so rows 0 to 9 show and
// the other 39 stay hidden.
TEST_F(LeaderBoardTest, BuildsFortyNineRowsAndShowsAsManyAsTheRankingHolds) {
    Rank(9);
    Best(50);
    Open();
    ASSERT_EQ(board->Items.size(), LeaderBoard::kRowCount);
    // Object names count from one while indexes count from zero, so index 48 is Item49.
    EXPECT_EQ(Row(48)->Name(), "Item49");
    EXPECT_EQ(Row(3)->Name(), "Item4");
    EXPECT_EQ(ShownRows(), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(TextOf(Row(0), "Text"), "Racer1");
    EXPECT_EQ(TextOf(Row(0), "Score"), "900m");
    EXPECT_EQ(TextOf(Row(3), "LeftArrow/RankLabel"), "4");
    EXPECT_EQ(TextOf(Row(4), "LeftArrow/RankLabel"), "5");
    EXPECT_EQ(TextOf(Row(9), "LeftArrow/RankLabel"), "10");
    // Created rows alternate white and the even colour; shown rows stack from the top.
    EXPECT_EQ(Row(3)->GetComponent<Engine::Ui::Image>()->Color(), glm::vec4(1.0f));
    EXPECT_EQ(Row(4)->GetComponent<Engine::Ui::Image>()->Color(),
              Skarden::Constant::Color::LeaderBoardEvenItemColor);
    // Larger y is higher on the screen. Comparing the top of row 9 with the bottom of row 8 rules
    // out overlap as well as a wrong order.
    EXPECT_LT(Row(9)->GetComponent<Engine::UiRect>()->Rect().max.y,
              Row(8)->GetComponent<Engine::UiRect>()->Rect().min.y);
}

// The racers hold 200 m and 100 m, so 250 m puts the player in row 0 and moves Racer1 to row 1,
// which serves as the ordinary row to compare colours with.
TEST_F(LeaderBoardTest, ThePlayerOnTheBoardIsHighlightedAndRankedInTheirOwnRow) {
    Rank(2);
    Best(250);
    Open();
    const auto* name = Row(0)->Find("Text")->GetComponent<Engine::Ui::Text>();
    EXPECT_EQ(name->GetText(), central->UserData.PlayerName);
    EXPECT_EQ(name->Color(), Skarden::Constant::Color::LeaderBoardMeColor);
    EXPECT_EQ(Row(1)->Find("Score")->GetComponent<Engine::Ui::Text>()->Color(),
              Skarden::Constant::Color::LeaderBoardOtherColor);
    EXPECT_EQ(MeRank()->GetText(), "1");
    EXPECT_EQ(MeRank()->FontSize(), LeaderBoard::kMeRankFontSize);
    EXPECT_EQ(TextOf(Find("Window/Me"), "Text"), central->UserData.PlayerName);
    EXPECT_EQ(TextOf(Find("Window/Me"), "Score"), "250m");
}

// Sixty racers hold 6000 m down to 100 m, so the player's 40 m ranks 61st, well below the 49 rows.
TEST_F(LeaderBoardTest, APlayerOffTheBoardSeesEveryRowAndTheirOwnBestBelow) {
    Rank(60);
    Best(40);
    Open();
    EXPECT_EQ(ShownRows().size(), LeaderBoard::kRowCount);
    EXPECT_EQ(TextOf(Row(48), "LeftArrow/RankLabel"), "49");
    EXPECT_EQ(TextOf(Row(48), "Text"), "Racer49");
    EXPECT_EQ(MeRank()->GetText(), Texts::Localized(Texts::OffBoard));
    EXPECT_EQ(MeRank()->FontSize(), LeaderBoard::kOffBoardFontSize);
    EXPECT_EQ(TextOf(Find("Window/Me"), "Score"), "40m");

    // Closing hides the panel with its backdrop; opening again asks afresh.
    Click(Find("Window/Close"));
    EXPECT_FALSE(panel->Parent()->ActiveSelf());
    // Beats Racer1's 6000 m on the server while the local record still says 40 m, so rank 1 below
    // can come only from a new request.
    host->GetStore().SubmitBest(player, central->UserData.PlayerName, 100000);
    Open();
    EXPECT_EQ(MeRank()->GetText(), "1");
}

// The width is neither a character count nor a UTF-8 byte count: six Chinese characters are 18
// bytes but measure 12. The rename test uses the same measure, where 12 is accepted and 13
// refused.
TEST_F(LeaderBoardTest, NameWidthCountsTwoForEveryCharacterOutsideAscii) {
    struct Case {
        const char* name;
        int length;
    };
    for (const Case& c :
         {Case{"", 0}, Case{"abcdefghijkl", 12}, Case{"abcdefghijklm", 13},
          Case{"六个汉字名字", 12}, Case{"七个汉字的名字", 14}, Case{"a?b", 4}, Case{"é", 2}}) {
        EXPECT_EQ(LeaderBoard::GetLength(c.name), c.length) << c.name;
    }
}

TEST_F(LeaderBoardTest, TheFirstRenameIsFreeAndTheNextNeedsAVideo) {
    // Puts the player on the server, which has to know them before it can rename them. With nobody
    // else ranked they take row 0.
    Best(300);
    Open();
    Click(Find("Window/Rename"));
    EXPECT_FALSE(Find("ModifyPanel/Background/Save/Ad")->ActiveSelf());
    // The widths are 0, 13 and 14, just outside the accepted range at both ends.
    for (const auto& [typed, toast] : std::vector<std::pair<std::string, std::string_view>>{
             {"", Texts::NameEmpty},
             {"abcdefghijklm", Texts::NameTooLong},
             {"七个汉字的名字", Texts::NameTooLong}}) {
        Rename(typed);
        EXPECT_TRUE(Toasted(Texts::Localized(toast))) << typed;
        EXPECT_TRUE(Find("ModifyPanel")->ActiveSelf()) << "an invalid name keeps the panel open";
    }
    // Refused names must not use up the free rename.
    EXPECT_FALSE(central->UserData.HasModifyName);

    // Exactly 12 wide, the longest name that passes.
    Rename("六个汉字名字");
    EXPECT_TRUE(Toasted(Texts::Localized(Texts::RenameDone)));
    EXPECT_FALSE(Find("ModifyPanel")->ActiveSelf());
    EXPECT_EQ(central->UserData.PlayerName, "六个汉字名字");
    EXPECT_TRUE(central->UserData.HasModifyName);
    EXPECT_EQ(host->GetStore().Find(player)->name, "六个汉字名字");
    Settle();
    EXPECT_EQ(TextOf(Row(0), "Text"), "六个汉字名字") << "the ranking is asked for again";

    // Without a video ready the second rename asks for one and changes nothing.
    Click(Find("Window/Rename"));
    EXPECT_TRUE(Find("ModifyPanel/Background/Save/Ad")->ActiveSelf());
    Rename("Ace");
    EXPECT_TRUE(Toasted(Texts::Localized(Skarden::RewardVideoNotReady)));
    EXPECT_EQ(central->UserData.PlayerName, "六个汉字名字");
    EXPECT_EQ(host->GetStore().Find(player)->name, "六个汉字名字");

    // The record was saved with the new name.
    Restart();
    EXPECT_EQ(central->UserData.PlayerName, "六个汉字名字");
    EXPECT_TRUE(central->UserData.HasModifyName);
}

TEST_F(LeaderBoardTest, AFailedRenameChangesNothingAndSaysSo) {
    Best(300);
    // Puts the unchanged record on disk, so the Restart at the end has a known state to load.
    ASSERT_TRUE(central->Save());
    const std::string before = central->UserData.PlayerName;
    Testing::LoopbackServer broken(Testing::LoopbackServer::Behaviour::Answer,
                                   Testing::LoopbackServer::Response(500, "broken"));
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* name;
    };
    // The cases run in this order on one open panel. The last one replaces the record's PlayerId
    // and nothing in the loop puts it back, so it has to stay last. The refused name hides a
    // zero-width space; it measures 5, passes the panel's own checks and is turned down by the
    // server.
    const std::vector<Case> cases = {
        {"network off", [&] { UseServerPort(Testing::ClosedLoopbackPort()); }, "Ace"},
        {"server error", [&] { UseServerPort(broken.Port()); }, "Ace"},
        {"name refused", [&] { UseServerPort(host->GamePort()); }, "A\u200bce"},
        {"unknown player",
         [&] {
             UseServerPort(host->GamePort());
             central->UserData.PlayerId = "never-uploaded";
         },
         "Ace"},
    };
    // Opened while the game still points at the real server, before the first case cuts the
    // connection.
    Open();
    for (const Case& c : cases) {
        c.arrange();
        Rename(c.name);
        EXPECT_TRUE(Toasted(Texts::Localized(Texts::RenameFailed))) << c.what;
        EXPECT_EQ(central->UserData.PlayerName, before) << c.what;
        EXPECT_FALSE(central->UserData.HasModifyName) << c.what;
        EXPECT_TRUE(Find("ModifyPanel")->ActiveSelf()) << c.what << ": the player may try again";
        EXPECT_FALSE(board->Renaming()) << c.what;
    }
    EXPECT_EQ(host->GetStore().Find(player)->name, before);
    // The real id goes back before the restart, so the made-up one does not stay in the record.
    central->UserData.PlayerId = player;
    Restart();
    EXPECT_EQ(central->UserData.PlayerName, before);
    EXPECT_FALSE(central->UserData.HasModifyName);
}

// Three racers fill three rows first, so seeing two rows afterwards shows that the uneven answer
// was really applied. Its lists hold 3, 2 and 3 entries, and the shortest decides.
TEST_F(LeaderBoardTest, UnequalListsShowTheEntriesAllThreeHoldAndABadAnswerKeepsTheRows) {
    Rank(3);
    Open();
    Testing::LoopbackServer uneven(
        Testing::LoopbackServer::Behaviour::Answer,
        Testing::LoopbackServer::Response(
            200, R"({"Id":["a","b","c"],"Name":["Ann","Bob"],"Score":["30","20","10"]})"));
    Testing::LoopbackServer garbled(Testing::LoopbackServer::Behaviour::Answer,
                                    Testing::LoopbackServer::Response(200, "<html>"));
    Testing::LogCapture log;
    UseServerPort(uneven.Port());
    board->GetLeaderBoardInfo();
    Settle();
    EXPECT_EQ(ShownRows(), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(TextOf(Row(1), "Text"), "Bob");
    // Uneven lists are tolerated silently. The log is checked here, before the answers that are
    // real failures.
    EXPECT_TRUE(log.Errors().empty());

    // One server answers 200 with something that is not JSON, the other port refuses the
    // connection. Either way Ann and Bob from the uneven answer must remain.
    for (int port : {garbled.Port(), Testing::ClosedLoopbackPort()}) {
        UseServerPort(port);
        board->GetLeaderBoardInfo();
        Settle();
        EXPECT_EQ(ShownRows(), (std::vector<std::size_t>{0, 1}));
        EXPECT_EQ(TextOf(Row(0), "Text"), "Ann");
    }
}

}  // namespace
