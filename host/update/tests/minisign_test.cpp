#include "minisign.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "test_support.h"

namespace dovrel::update {
namespace {

using namespace testing;

// One line of a signature file changed by edit.
std::string editSignatureLine(const std::string& signatureBase64, std::size_t line,
                              const std::function<void(std::string&)>& edit) {
  std::string text = textOfBase64(signatureBase64);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  edit(lines.at(line));
  std::string joined;
  for (const std::string& l : lines) joined += l + "\n";
  return base64Of(joined);
}

// One line of a signature file.
std::string lineOf(const std::string& signatureBase64, std::size_t line) {
  std::string text = textOfBase64(signatureBase64);
  std::size_t start = 0;
  for (std::size_t i = 0; i < line; ++i) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}

class MinisignTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<TemporaryFolder>();
    data_ = folder_->path() / "data.bin";
    other_ = folder_->path() / "other.bin";
    writeText(data_, "the program's new bytes\n");
    writeText(other_, "something else\n");
    keys_ = std::make_unique<MinisignKeys>(makeMinisignKeys(folder_->path(), "release"));
    otherKeys_ = std::make_unique<MinisignKeys>(makeMinisignKeys(folder_->path(), "stranger"));
  }
  static void TearDownTestSuite() { folder_.reset(); }

  static MinisignPublicKey key() { return decodeMinisignPublicKey(keys_->publicKeyBase64).value(); }

  static inline std::unique_ptr<TemporaryFolder> folder_;
  static inline fs::path data_;
  static inline fs::path other_;
  static inline std::unique_ptr<MinisignKeys> keys_;
  static inline std::unique_ptr<MinisignKeys> otherKeys_;
};

TEST_F(MinisignTest, AcceptsBothSignatureForms) {
  for (bool legacy : {false, true}) {
    auto verified =
        verifyMinisignSignature(key(), signWithMinisign(*keys_, data_, legacy, "dovrel 1.2.3 linux-x86_64 data"),
                                readBytes(data_));
    ASSERT_TRUE(verified) << (legacy ? "plain: " : "prehashed: ") << verified.error();
    EXPECT_EQ(verified.value(), "dovrel 1.2.3 linux-x86_64 data");
  }
}

TEST_F(MinisignTest, AcceptsASignatureWithoutTrustedComment) {
  std::string text = textOfBase64(signWithMinisign(*keys_, data_));
  std::string firstTwoLines = text.substr(0, text.find('\n', text.find('\n') + 1) + 1);
  auto verified = verifyMinisignSignature(key(), base64Of(firstTwoLines), readBytes(data_));
  ASSERT_TRUE(verified) << verified.error();
  EXPECT_EQ(verified.value(), "");
}

TEST_F(MinisignTest, RefusesWhatTheKeyDidNotSign) {
  std::string good = signWithMinisign(*keys_, data_);
  std::string goodLegacy = signWithMinisign(*keys_, data_, true);
  std::string otherGood = signWithMinisign(*keys_, other_);
  struct Case {
    const char* name;
    std::string signature;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"signed by another key", signWithMinisign(*otherKeys_, data_), kOtherKey},
      {"signature of another file", signWithMinisign(*keys_, other_), kBadSignature},
      {"plain signature of another file", signWithMinisign(*keys_, other_, true), kBadSignature},
      {"signature byte flipped", editSignatureLine(good, 1, [](std::string& l) { l[40] = l[40] == 'A' ? 'B' : 'A'; }),
       kBadSignature},
      {"plain form claimed for a prehashed signature",
       editSignatureLine(good, 1, [](std::string& l) { l[1] = 'W'; }), kBadSignature},
      {"prehashed form claimed for a plain signature",
       editSignatureLine(goodLegacy, 1, [](std::string& l) { l[1] = 'U'; }), kBadSignature},
      {"trusted comment edited", editSignatureLine(good, 2, [](std::string& l) { l += " version:9.9.9"; }),
       kBadTrustedComment},
      {"global signature replaced", editSignatureLine(good, 3, [&](std::string& l) { l = lineOf(otherGood, 3); }),
       kBadTrustedComment},
      {"unknown algorithm", editSignatureLine(good, 1, [](std::string& l) { l[1] = 'X'; }), kMalformedSignature},
      {"trusted comment without its signature", editSignatureLine(good, 3, [](std::string& l) { l.clear(); }),
       kMalformedSignature},
      {"not base64", "this is not base64!", kMalformedSignature},
      {"base64 of plain text", base64Of(std::string("hello\nworld\n")), kMalformedSignature},
      {"empty", "", kMalformedSignature},
  };
  for (const Case& c : cases) {
    auto verified = verifyMinisignSignature(key(), c.signature, readBytes(data_));
    ASSERT_FALSE(verified) << c.name;
    EXPECT_EQ(verified.error(), c.message) << c.name;
  }
}

TEST_F(MinisignTest, ReadsOnlyWellFormedPublicKeys) {
  std::string file = readText(keys_->publicKeyFile);
  std::string keyLine = file.substr(file.find('\n') + 1);
  struct Case {
    const char* name;
    std::string base64OfFile;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"as minisign wrote it", keys_->publicKeyBase64, true},
      {"with carriage returns", base64Of(file.substr(0, file.find('\n')) + "\r\n" + keyLine), true},
      {"no comment line", base64Of(keyLine), false},
      {"truncated key", base64Of(file.substr(0, file.size() - 6) + "\n"), false},
      {"not base64", "untrusted comment", false},
      {"a signature instead", signWithMinisign(*keys_, data_), false},
      {"trailing text", base64Of(file + "more\n"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeMinisignPublicKey(c.base64OfFile).ok(), c.valid) << c.name;
  }
}

TEST(ReleaseKey, TheCommittedKeyIsAMinisignPublicKeyOfTheStoredLength) {
  std::string base64 = base64Of(readText(DOVREL_RELEASE_KEY_FILE));
  EXPECT_EQ(base64.size(), 152u);
  EXPECT_TRUE(decodeMinisignPublicKey(base64));
}

}  // namespace
}  // namespace dovrel::update
