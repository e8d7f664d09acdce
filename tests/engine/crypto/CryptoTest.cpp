/*
 * Checks AES in ECB mode, Base64, digests, random bytes and GUIDs against standard vectors, round
 * trips and the openssl command. Text enters the functions through AsBytes and comes back through
 * ToText, while FromHex and ToHex carry the vectors. Several AES tests share one record and one
 * 16-byte key, and refusals are expected as CryptoError. The last test runs external commands on
 * files in a temporary folder and is skipped where openssl is not installed.
 */
#include "engine/crypto/Crypto.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.hpp"

namespace {

using namespace Engine::Crypto;

// Reads two digits at a time and ignores an odd one at the end: "abc" gives the single byte 0xab.
Bytes FromHex(std::string_view hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(
            static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as empty text, so
// the comparison in the caller is what fails.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::filesystem::path& path, std::string_view text) {
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // command reads it.
    std::ofstream(path, std::ios::binary) << text;
}

bool HaveOpenSslCommand() {
    return std::system("command -v openssl > /dev/null 2>&1") == 0;
}

// A record shaped like the player's: JSON well beyond one Base64 line of 64 characters.
const std::string Record =
    R"({"Id":"3f2a","Name":"玩家","Coin":123456789,"BestDistance":4321,"N2OLevel":12,)"
    R"("PropellerLevel":7,"OfflineLevel":3,"Cars":[0,15]})";
const std::string Key128 = "0123456789abcdef";

TEST(Aes, RoundTripsEveryKeySizeAndLengthAroundBlockEdges) {
    // Keys of 16, 24 and 32 bytes select AES-128, AES-192 and AES-256.
    for (std::string key : {Key128, std::string(24, 'k'), std::string(32, 'K')}) {
        for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 1000u}) {
            std::string plain(length, 'p');
            Bytes cipher = AesEcbEncrypt(AsBytes(plain), AsBytes(key));
            // PKCS#7 adds 1 to 16 bytes, never none: length 15 gives 16, length 16 gives 32, and
            // an empty text still gives one block.
            EXPECT_EQ(cipher.size(), (length / 16 + 1) * 16) << key.size() << "/" << length;
            EXPECT_EQ(ToText(AesEcbDecrypt(cipher, AsBytes(key))), plain)
                << key.size() << "/" << length;
        }
    }
}

TEST(Aes, MatchesTheStandardTestVector) {
    // The AES-128 example of the standard; PKCS#7 then appends one block of padding.
    Bytes cipher = AesEcbEncrypt(FromHex("00112233445566778899aabbccddeeff"),
                                 FromHex("000102030405060708090a0b0c0d0e0f"));
    ASSERT_EQ(cipher.size(), 32u);
    EXPECT_EQ(ToHex(std::span(cipher).first(16)), "69c4e0d86a7b0430d8cdb78070b4c55a");
}

TEST(Aes, RefusesWrongKeysDamagedDataAndBadKeySizes) {
    Bytes cipher = AesEcbEncrypt(AsBytes(Record), AsBytes(Key128));
    // A wrong key shows only in the padding of the last decrypted block, so this outcome rests on
    // this very record and pair of keys; keep them together when changing either.
    EXPECT_THROW(AesEcbDecrypt(cipher, AsBytes("fedcba9876543210")), CryptoError);

    // One byte less leaves a length that is no multiple of 16. Empty input is refused too, since
    // even an empty text encrypts to a full block.
    Bytes cut(cipher.begin(), cipher.end() - 1);
    EXPECT_THROW(AesEcbDecrypt(cut, AsBytes(Key128)), CryptoError);
    EXPECT_THROW(AesEcbDecrypt(Bytes{}, AsBytes(Key128)), CryptoError);

    try {
        AesEcbEncrypt(AsBytes(Record), AsBytes("short key"));
        FAIL() << "a 9-byte key was accepted";
    } catch (const CryptoError& error) {
        EXPECT_NE(std::string(error.what()).find("9 bytes"), std::string::npos) << error.what();
    }
    EXPECT_THROW(AesEcbDecrypt(cipher, AsBytes("short key")), CryptoError);
}

// Each thread keeps its cipher context from call to call: whatever ran on it before (another
// key size, the other direction, a decryption refused for its padding), a call gives the bytes
// it gives on a thread that never used one.
TEST(Aes, GivesOnAUsedContextTheBytesOfAFreshOne) {
    struct Step {
        bool encrypt;
        std::string key;
        Bytes input;
    };
    const std::string key192(24, 'k');
    const std::string key256(32, 'K');
    const Bytes plain(AsBytes(Record).begin(), AsBytes(Record).end());
    const Bytes cipher128 = AesEcbEncrypt(plain, AsBytes(Key128));
    const Bytes cipher256 = AesEcbEncrypt(plain, AsBytes(key256));
    // The order matters, because these steps run one after another on the test's own thread. Step
    // 3 decrypts 256-bit output with a 192-bit key and is refused; step 4 must then decrypt as if
    // that had not happened. The others switch key size or direction, and the last one encrypts
    // nothing at all.
    const std::vector<Step> steps = {
        {true, Key128, plain},      {false, Key128, cipher128}, {true, key256, plain},
        {false, key192, cipher256}, {false, Key128, cipher128}, {true, key192, Bytes(17, 7)},
        {false, key256, cipher256}, {true, Key128, plain},      {true, Key128, Bytes{}},
    };
    // Turns a result or a refusal into one string, so that both can be compared in the same way.
    const auto run = [](const Step& step) -> std::string {
        try {
            Bytes out;
            if (step.encrypt) {
                AesEcbEncrypt(step.input, AsBytes(step.key), out);
            } else {
                out = AesEcbDecrypt(step.input, AsBytes(step.key));
            }
            return ToHex(out);
        } catch (const CryptoError& error) {
            return std::string("refused: ") + error.what();
        }
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        std::string fresh;
        // A new thread has a context that no call has used. Joining at once makes the result ready
        // before the comparison, whose other side runs on the long-used context of this thread.
        std::thread([&] { fresh = run(steps[i]); }).join();
        EXPECT_EQ(run(steps[i]), fresh) << "step " << i;
    }
    // Matching results could both be wrong, so two steps are also checked outright: step 3 must be
    // refused for its padding and step 1 must give back the record.
    EXPECT_NE(run(steps[3]).find("padding"), std::string::npos) << run(steps[3]);
    EXPECT_EQ(run(steps[1]), ToHex(plain));
}

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    // Lengths 0 to 6 go twice through the three endings: one byte over gives "==", two give "=",
    // none gives no padding.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Base64Encode(AsBytes(plain)), encoded);
        EXPECT_EQ(ToText(Base64Decode(encoded)), plain) << encoded;
    }
    // Holds each byte value once; 256 is 85 groups of three and one byte over, so padding is
    // covered as well.
    Bytes all(256);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<std::uint8_t>(i);
    }
    EXPECT_EQ(Base64Decode(Base64Encode(all)), all);
    // Line breaks are skipped between groups and at the end.
    EXPECT_EQ(ToText(Base64Decode("Zm9v\r\nYmFy\n")), "foobar");
}

TEST(Base64, RejectsInvalidText) {
    // In order: a foreign character, a group cut short, data after padding, too much padding,
    // padding in front, a lone fifth character, and the dash of the URL-safe alphabet.
    for (std::string_view text : {"Zm9v!", "Zm9", "Zg=a", "Z===", "=Zg=", "Zm9vY", "Zm-v"}) {
        EXPECT_THROW(Base64Decode(text), CryptoError) << text;
    }
}

TEST(Digests, MatchPublishedValues) {
    EXPECT_EQ(Md5Hex(AsBytes("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5Hex(AsBytes("")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(ToHex(Sha256(AsBytes("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(ToHex(HmacSha256(AsBytes("Jefe"), AsBytes("what do ya want for nothing?"))),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(Randomness, GivesFreshBytesAndVersionFourGuids) {
    EXPECT_NE(RandomBytes(16), RandomBytes(16));
    // The third group opens with the version, 4; the fourth opens with 8, 9, a or b, the digits
    // whose top two bits are 10.
    const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::string guid = NewGuid();
    EXPECT_TRUE(std::regex_match(guid, shape)) << guid;
    EXPECT_NE(guid, NewGuid());
}

// The saved record must stay readable by the stock tool, and the tool's output by us.
TEST(SaveRecordCipher, InteroperatesWithTheOpenSslCommand) {
    if (!HaveOpenSslCommand()) {
        GTEST_SKIP() << "the openssl command is not installed; cross-check skipped";
    }
    Testing::TempDir folder;
    std::string hexKey = ToHex(AsBytes(Key128));

    std::string line = Base64Encode(AesEcbEncrypt(AsBytes(Record), AsBytes(Key128)));
    // The -A switch below makes openssl treat the Base64 as a single line, so the encoder must not
    // wrap it.
    ASSERT_EQ(line.find('\n'), std::string::npos);
    WriteFile(folder / "ours.b64", line);
    std::string decrypt = "openssl enc -d -aes-128-ecb -K " + hexKey + " -base64 -A -in '" +
                          (folder / "ours.b64").string() + "' -out '" +
                          (folder / "ours.txt").string() + "'";
    ASSERT_EQ(std::system(decrypt.c_str()), 0) << decrypt;
    EXPECT_EQ(ReadFile(folder / "ours.txt"), Record);

    // Now the other way round: openssl encrypts and the engine decrypts.
    WriteFile(folder / "plain.txt", Record);
    std::string encrypt = "openssl enc -aes-128-ecb -K " + hexKey + " -base64 -A -in '" +
                          (folder / "plain.txt").string() + "' -out '" +
                          (folder / "theirs.b64").string() + "'";
    ASSERT_EQ(std::system(encrypt.c_str()), 0) << encrypt;
    EXPECT_EQ(ToText(AesEcbDecrypt(Base64Decode(ReadFile(folder / "theirs.b64")), AsBytes(Key128))),
              Record);
}

}  // namespace
