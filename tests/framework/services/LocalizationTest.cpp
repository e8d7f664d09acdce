// Localization: dictionaries from real files in a temporary content folder, the lookup and
// fallback rules, language changes and self-localizing labels.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.hpp"
#include "engine/assets/Template.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiComponents.hpp"
#include "framework/core/UtilityMD5.hpp"
#include "framework/services/LocalizationComponent.hpp"
#include "framework/services/LocalizationXml.hpp"
#include "framework/services/ServiceComponents.hpp"
#include "framework/services/StaticLocalizer.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using QuorvelFramework::Runtime::Language;
using QuorvelFramework::Runtime::LocalizationComponent;
using QuorvelFramework::Runtime::StaticLocalizer;
using QuorvelFramework::Runtime::Utility::MD5;

std::string Dictionary(const std::string& language, const std::string& strings) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Dictionaries>\n<Dictionary Language=\"" +
           language + "\">\n" + strings + "</Dictionary>\n</Dictionaries>\n";
}

// Nothing is escaped here, so a test can send entities such as &amp; or a backslash sequence to
// the parser exactly as written. A double quote in either argument would end the attribute early.
std::string Pair(const std::string& key, const std::string& value) {
    return "<String Key=\"" + key + "\" Value=\"" + value + "\"/>\n";
}

// A content folder of its own with the dictionaries a test writes, and a localization
// component supporting Simplified Chinese and English.
class LocalizationTest : public ::testing::Test {
  protected:
    // previousRoot is initialised before the body replaces the root. The root is switched before
    // the component is created, so whatever it loads comes from the temporary folder.
    LocalizationTest() : previousRoot(Engine::Assets::ContentRoot()) {
        Engine::Assets::SetContentRoot(folder.Path());
        scene.MakeCurrent();
        localization = scene.CreateObject("Localization")->AddComponent<LocalizationComponent>();
        localization->SupportLanguages = {Language::ChineseSimplified, Language::English};
    }
    ~LocalizationTest() override {
        // The scene is emptied while the temporary root is still set, so components are torn down
        // with the root they worked with. Only then is the old root restored.
        scene.Clear();
        Engine::Assets::SetContentRoot(previousRoot);
    }
    void Write(const std::string& language, const std::string& file, const std::string& text) {
        std::filesystem::create_directories(folder / "Localization" / language);
        // The temporary stream closes at the end of the statement, so the text is in the file when
        // Write returns. Opening it truncates, so a second Write to the same name replaces the
        // file.
        std::ofstream(folder / "Localization" / language / (file + ".xml")) << text;
    }
    // Setting the language and reading its files are separate steps, and the language must come
    // first because it chooses the folder that is read.
    void Load(Language language) {
        localization->SetLanguage(language);
        localization->LoadLanguageDictionary();
    }

    Testing::TempDir folder;
    std::filesystem::path previousRoot;
    Engine::Scene scene;
    LocalizationComponent* localization = nullptr;
};

TEST_F(LocalizationTest, TheThreeFilesMergeAndLookupsFallBackAsWritten) {
    // The values hold a backslash followed by n, and an &amp; entity. The first becomes a newline
    // through the dictionary's escapes, the second an ampersand through XML.
    Write("English", "StaticDictionary",
          Dictionary("English", Pair("Lobby.Start", "Start") + Pair("Both", "from static") +
                                    Pair("Twice", "first") + Pair("Twice", "second") +
                                    Pair("Lines", "one\\ntwo") + Pair("Plain", "a &amp; b")));
    // Script texts are keyed by the MD5 of the source text. "Both" is already taken by the static
    // file, which makes this file stop there, so the pair after it never gets in.
    Write("English", "ScriptDictionary",
          Dictionary("English", Pair(MD5::Encrypt("使用"), "Use") + Pair("Both", "from script") +
                                    Pair("AfterDuplicate", "never")));
    // The capture starts before loading because the duplicate key and the missing data file are
    // reported during the load.
    Testing::LogCapture log;
    Load(Language::English);

    struct Case {
        std::string key;
        std::string expected;
    };
    // The earlier file wins for "Both", and the earlier pair wins for "Twice". An unknown key
    // comes back with <NoKey> in front, so a gap is visible on screen.
    const Case cases[] = {
        {"Lobby.Start", "Start"},    {"Both", "from static"},
        {"Twice", "first"},          {"Lines", "one\ntwo"},
        {"Plain", "a & b"},          {"AfterDuplicate", "<NoKey>AfterDuplicate"},
        {"Absent", "<NoKey>Absent"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(localization->GetString(c.key), c.expected) << c.key;
    }
    // The caller passes the plain source text and GetScriptString finds the pair stored under its
    // hash.
    EXPECT_EQ(localization->GetScriptString("使用"), "Use");
    EXPECT_EQ(localization->GetScriptString("解锁"), "<NoKey>解锁");
    // The returned string shows only the text, while the log line adds the hash, which is the key
    // a dictionary entry would need.
    EXPECT_TRUE(log.Contains("<NoKey>解锁" + MD5::Encrypt("解锁")));
    EXPECT_TRUE(
        log.Contains("Can not add raw string with key 'Both' which may be invalid or duplicate."));
    // No data dictionary was written, so this message is expected, and the lookups above show that
    // the other two files were still used.
    EXPECT_TRUE(log.Contains("没有找到EnglishData本地化文本"));
    EXPECT_FALSE(log.Contains("Twice")) << "a key twice in one file is silent";
}

TEST_F(LocalizationTest, ABrokenFileIsOneWarningNamingItAndTheOthersStillLoad) {
    struct Case {
        const char* name;
        std::string script;
        const char* reason;
    };
    const Case cases[] = {
        {"not XML", "<Dictionaries><Dictionary Language=\"English\">\n<String Key=\"a\"", "line 2"},
        {"no root", "<Other/>", "no Dictionaries element"},
        {"no language", "<Dictionaries>\n<Dictionary>\n</Dictionary></Dictionaries>",
         "without a Language attribute at line 2"},
        {"no value", Dictionary("English", "<String Key=\"a\"/>\n"), "without a Value"},
        {"bad escape", Dictionary("English", Pair("a", "\\q")), "escape"},
    };
    for (const Case& c : cases) {
        // The files on either side of the broken one are valid, so the lookups at the end show
        // that loading neither stopped at it nor lost what came before.
        Write("English", "StaticDictionary", Dictionary("English", Pair("Title", "Skarden")));
        Write("English", "ScriptDictionary", c.script);
        Write("English", "DataDictionary", Dictionary("English", Pair("CarData.Name0", "Old")));
        Testing::LogCapture log;
        // Moving to another language first makes each round a real change to English instead of a
        // repeat of the language already set.
        localization->SetLanguage(Language::ChineseSimplified);
        Load(Language::English);
        std::vector<std::string> warnings;
        for (const auto& message : log.Messages(Engine::LogType::Warning)) {
            // Only parse failures are counted; a warning with other wording does not upset the
            // expected total of one.
            if (message.starts_with("Can not parse dictionary '")) {
                warnings.push_back(message);
            }
        }
        // An ASSERT, since warnings[0] is read next.
        ASSERT_EQ(warnings.size(), 1u) << c.name;
        EXPECT_NE(warnings[0].find("Localization/English/ScriptDictionary"), std::string::npos)
            << warnings[0];
        EXPECT_NE(warnings[0].find(c.reason), std::string::npos) << c.name << ": " << warnings[0];
        EXPECT_EQ(localization->GetString("Title"), "Skarden") << c.name;
        EXPECT_EQ(localization->GetString("CarData.Name0"), "Old") << c.name;
    }
}

TEST_F(LocalizationTest, OnlyTheDictionariesOfTheCurrentLanguageAreRead) {
    // The wanted dictionary comes last. As the first value of a key wins, reading either of the
    // others would give "标题" or "lower" instead. The lower-case "english" shows that the language
    // name is matched with its case.
    Write("English", "StaticDictionary",
          "<Dictionaries><Dictionary Language=\"ChineseSimplified\">" + Pair("Title", "标题") +
              "</Dictionary><Dictionary Language=\"english\">" + Pair("Title", "lower") +
              "</Dictionary><Dictionary Language=\"English\">" + Pair("Title", "Title") +
              "</Dictionary></Dictionaries>");
    Load(Language::English);
    EXPECT_EQ(localization->GetString("Title"), "Title");
}

TEST_F(LocalizationTest, ChangingTheLanguageReloadsAndTellsButRelabelsOnlyOnDoLocalize) {
    // Both registrations must precede Instantiate, which creates the label's components from their
    // type names.
    QuorvelFramework::Runtime::RegisterServiceComponents();
    Engine::RegisterUiComponents();
    Write("English", "StaticDictionary", Dictionary("English", Pair("Dialog.OK", "OK")));
    Write("ChineseSimplified", "StaticDictionary",
          Dictionary("ChineseSimplified", Pair("Dialog.OK", "确定")));
    // The dictionary is loaded before the label exists, so the localizer can set its text as the
    // label is created.
    Load(Language::ChineseSimplified);
    Engine::Template label("label", nlohmann::json::parse(R"({"name": "OK", "components": [
        {"type": "UiRect"}, {"type": "Text"}, {"type": "StaticLocalizer", "Key": "Dialog.OK"}]})"));
    Engine::SceneObject* object = label.Instantiate(scene);
    auto* text = object->GetComponent<Engine::Ui::Text>();
    EXPECT_EQ(text->GetText(), "确定");

    std::vector<Language> heard;
    localization->RegisterOnLanguageChangedCallback([&](Language l) { heard.push_back(l); });
    Testing::LogCapture log;
    // Both refusals, the current language and one outside SupportLanguages, return false, keep the
    // loaded dictionary and call no listener.
    EXPECT_FALSE(localization->ChangeLanguage(Language::ChineseSimplified));
    EXPECT_TRUE(log.Contains("当前已是该语言"));
    EXPECT_FALSE(localization->ChangeLanguage(Language::ChineseTraditional));
    EXPECT_TRUE(log.Contains("当前并不支持该语言，若要支持，将语言加入SupportLanguages List中"));
    EXPECT_EQ(localization->GetString("Dialog.OK"), "确定");
    EXPECT_TRUE(heard.empty());

    // The change succeeds and is announced once, yet the label keeps its old text until DoLocalize
    // runs. Code that changes the language must ask for the relabelling itself.
    EXPECT_TRUE(localization->ChangeLanguage(Language::English));
    EXPECT_EQ(heard, std::vector<Language>{Language::English});
    EXPECT_EQ(text->GetText(), "确定");
    localization->DoLocalize();
    EXPECT_EQ(text->GetText(), "OK");
}

// A label type derived from the text, which localizers leave alone.
class FancyText : public Engine::Ui::Text {};

TEST_F(LocalizationTest, LocalizersSetExactTextsAndImagesAndReportAMissingTarget) {
    Write("English", "StaticDictionary",
          Dictionary("English", Pair("Title", "Skarden") + Pair("Flag", "Img/NoSuchFlag")));
    Load(Language::English);
    // Builds an inactive object with a localizer and takes ownership of the graphic passed in. A
    // null graphic gives an object without a target.
    auto add = [&](const char* name, auto* graphic, const char* key) {
        Engine::SceneObject* object = scene.CreateObject(name);
        object->AddComponent<Engine::UiRect>();
        if (graphic != nullptr) {
            object->AddComponent(std::unique_ptr<Engine::Component>(graphic));
        }
        // The object is switched off before the localizer is added, so the localizer does not run
        // before its key is set. Activation below then happens under the log capture.
        object->SetActive(false);
        auto* localizer = object->AddComponent<StaticLocalizer>();
        localizer->SetKey(key);
        return object;
    };
    Engine::SceneObject* plain = add("Plain", new Engine::Ui::Text(), "Title");
    Engine::SceneObject* fancy = add("Fancy", new FancyText(), "Title");
    Engine::SceneObject* flag = add("Flag", new Engine::Ui::Image(), "Flag");
    // The cast gives the null pointer a type; a bare nullptr could not match the auto* parameter.
    Engine::SceneObject* bare = add("Bare", static_cast<Engine::Ui::Text*>(nullptr), "Title");
    Testing::LogCapture log;
    for (Engine::SceneObject* object : {plain, fancy, flag, bare}) {
        object->SetActive(true);
    }
    EXPECT_EQ(plain->GetComponent<Engine::Ui::Text>()->GetText(), "Skarden");
    // The localizer goes by exact type: a class derived from Text keeps its empty text, although
    // the key exists.
    EXPECT_EQ(fancy->GetComponent<FancyText>()->GetText(), "");
    // The dictionary gives a path for which the test folder has no image, so the sprite stays
    // empty.
    EXPECT_TRUE(flag->GetComponent<Engine::Ui::Image>()->GetSprite().Empty());
    EXPECT_TRUE(log.Contains("Bare has a null Target Localization."));

    // A destroyed label leaves the list at the next pass.
    scene.Destroy(plain);
    scene.Frame(0.02f);
    // The missing-target line was already logged on activation. Clearing makes the check below
    // prove that this pass reports it again.
    log.Clear();
    localization->DoLocalize();
    EXPECT_FALSE(log.Contains("Plain"));
    EXPECT_TRUE(log.Contains("Bare has a null Target Localization."));
}

TEST(LocalizationXmlFile, GeneratedFilesReadBackInOrder) {
    QuorvelFramework::Runtime::LocalizationXml xml(Language::ChineseTraditional);
    xml.Append("b", "乙 & <b>");
    xml.Append("a", "甲");
    // Replacing a value keeps the key's place, so the order stays b, a and the first pair becomes
    // b with "乙乙".
    xml.Replace("b", "乙乙");
    const std::string text = xml.GenerateLocalizationXml();
    EXPECT_NE(text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), std::string::npos) << text;
    // The reader is made for the same language as the writer, since a dictionary in another
    // language would be passed over.
    QuorvelFramework::Runtime::LocalizationXml read(Language::ChineseTraditional);
    std::string error;
    ASSERT_TRUE(read.ParseLocalizationXml(text, error)) << error;
    // The pairs are compared as an ordered sequence, so a reader that sorted its keys would put a
    // first and fail.
    EXPECT_EQ(read.KeyValue(), xml.KeyValue());
    EXPECT_EQ(read.KeyValue().front().first, "b");
}

TEST(LocalizationEscapes, BackslashSequencesBecomeTheirCharacters) {
    struct Case {
        std::string value;
        std::string expected;  // empty with ok false: refused
        bool ok;
    };
    const Case cases[] = {{"a\\nb", "a\nb", true},    {"tab\\there", "tab\there", true},
                          {"\\\\", "\\", true},       {"\\u8DDD", "距", true},
                          {"\\x41\\101", "AA", true}, {"\\.", ".", true},
                          {"end\\", "", false},       {"\\q", "", false},
                          {"\\u12", "", false}};
    for (const Case& c : cases) {
        std::string out;
        std::string error;
        EXPECT_EQ(LocalizationComponent::Unescape(c.value, out, error), c.ok) << c.value;
        // After a refusal only the return value is checked; nothing is promised about what out
        // then holds.
        if (c.ok) {
            EXPECT_EQ(out, c.expected) << c.value;
        }
    }
}

TEST(LocalizationLocale, TheDesktopLocaleMapsToALanguage) {
    using namespace QuorvelFramework::Runtime;
    struct Case {
        const char* locale;
        Language expected;
    };
    // The region picks the script for Chinese: TW and HK give Traditional, CN or no region gives
    // Simplified. The encoding after the dot plays no part. Brazilian Portuguese falls to the one
    // Portuguese listed here, and "C", an empty string or an unknown code gives Unspecified.
    const Case cases[] = {{"zh_CN.UTF-8", Language::ChineseSimplified},
                          {"zh_TW.UTF-8", Language::ChineseTraditional},
                          {"zh_HK", Language::ChineseTraditional},
                          {"zh", Language::ChineseSimplified},
                          {"en_US.UTF-8", Language::English},
                          {"pt_BR", Language::PortuguesePortugal},
                          {"nb_NO", Language::Norwegian},
                          {"C", Language::Unspecified},
                          {"", Language::Unspecified},
                          {"xx_YY", Language::Unspecified}};
    for (const Case& c : cases) {
        // Two steps are tested together: the locale string becomes a platform language, and that
        // becomes the game's Language.
        EXPECT_EQ(SystemLanguageToLanguage(PlatformLanguageFromLocale(c.locale)), c.expected)
            << c.locale;
    }
    // A number cast to the enum without a mapping must fall to Unspecified, the same as Unknown.
    EXPECT_EQ(SystemLanguageToLanguage(static_cast<PlatformLanguage>(43)), Language::Unspecified);
    EXPECT_EQ(SystemLanguageToLanguage(PlatformLanguage::Unknown), Language::Unspecified);
}

// The game's own dictionaries: every language loads without a warning and has every key.
TEST(ShippedDictionaries, EveryLanguageHasEveryTextAndLoadsCleanly) {
    // There is no fixture here, so the content root is not redirected to a temporary folder.
    Engine::Scene scene;
    scene.MakeCurrent();
    auto* localization = scene.CreateObject("Localization")->AddComponent<LocalizationComponent>();
    std::vector<std::set<std::string>> keys;
    for (Language language :
         {Language::ChineseSimplified, Language::ChineseTraditional, Language::English}) {
        // A new capture for each language, so a warning is put down to the language that caused
        // it.
        Testing::LogCapture log;
        localization->SetLanguage(language);
        localization->LoadLanguageDictionary();
        // The streamed part is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(log.Messages(Engine::LogType::Warning).empty())
            << QuorvelFramework::Runtime::LanguageName(language) << ": "
            << log.Messages(Engine::LogType::Warning).front();
        // The keys of all three files go into one set, so a key may sit in a different file from
        // one language to the next without failing the comparison.
        std::set<std::string> found;
        for (const char* file : {"StaticDictionary", "ScriptDictionary", "DataDictionary"}) {
            auto text = Engine::Assets::LoadText(
                "Localization/" + std::string(QuorvelFramework::Runtime::LanguageName(language)) +
                "/" + file);
            // The text is dereferenced below, so a file that cannot be loaded ends the test here.
            ASSERT_TRUE(text);
            QuorvelFramework::Runtime::LocalizationXml xml(language);
            std::string error;
            ASSERT_TRUE(xml.ParseLocalizationXml(*text, error)) << error;
            // The files are parsed a second time, directly, because the keys and any empty values
            // can then be seen one by one.
            for (const auto& [key, value] : xml.KeyValue()) {
                found.insert(key);
                EXPECT_FALSE(value.empty()) << key;
            }
        }
        keys.push_back(found);
    }
    // Two comparisons with the first set are enough to prove all three equal; a key missing from
    // or extra in one language breaks at least one of them.
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_EQ(keys[0], keys[2]);
    // English was the last language in the loop and is still loaded, so these lookups must give
    // English texts.
    EXPECT_EQ(localization->GetScriptString("广告还没准备好，请稍后"),
              "The ad is not ready yet, please try later");
    EXPECT_EQ(localization->GetString("CarData.Name17"), "Hypercar");
}

}  // namespace
