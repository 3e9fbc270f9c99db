/*
 * Checks signature verification and public key reading against keys and signatures that the
 * minisign command makes during the run. The suite's setup fills one temporary folder with two
 * data files and two key pairs, which the fixture's tests share. Many refusal cases take a good
 * signature, change one line of its decoded text and expect one exact error, so they also fix
 * which check gives the answer.
 */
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
std::string edit_signature_line(const std::string& signature_base64, std::size_t line,
                                const std::function<void(std::string&)>& edit) {
  // The split keeps only lines that end in a newline, so text after the last one would be lost.
  std::string text = text_of_base64(signature_base64);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  // Lines count from 0: untrusted comment, signature, trusted comment, global signature. at()
  // throws when there is no such line.
  edit(lines.at(line));
  std::string joined;
  for (const std::string& l : lines) joined += l + "\n";
  return base64_of(joined);
}

// One line of a signature file.
std::string line_of(const std::string& signature_base64, std::size_t line) {
  std::string text = text_of_base64(signature_base64);
  std::size_t start = 0;
  for (std::size_t i = 0; i < line; ++i) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}

class MinisignTest : public ::testing::Test {
 protected:
  // Making keys starts an outside program, so this runs once for the suite rather than before each
  // test. The folder comes first because the files and keys are written into it.
  static void SetUpTestSuite() {
    folder_ = std::make_unique<TemporaryFolder>();
    data_ = folder_->path() / "data.bin";
    other_ = folder_->path() / "other.bin";
    write_text(data_, "the program's new bytes\n");
    write_text(other_, "something else\n");
    keys_ = std::make_unique<MinisignKeys>(make_minisign_keys(folder_->path(), "release"));
    otherKeys_ = std::make_unique<MinisignKeys>(make_minisign_keys(folder_->path(), "stranger"));
  }
  static void TearDownTestSuite() { folder_.reset(); }

  static MinisignPublicKey key() {
    return decode_minisign_public_key(keys_->public_key_base64).value();
  }

  static inline std::unique_ptr<TemporaryFolder> folder_;
  static inline fs::path data_;
  static inline fs::path other_;
  static inline std::unique_ptr<MinisignKeys> keys_;
  static inline std::unique_ptr<MinisignKeys> otherKeys_;
};

TEST_F(MinisignTest, AcceptsBothSignatureForms) {
  for (bool legacy : {false, true}) {
    auto verified = verify_minisign_signature(
        key(), sign_with_minisign(*keys_, data_, legacy, "dovrel 1.2.3 linux-x86_64 data"),
        read_bytes(data_));
    ASSERT_TRUE(verified) << (legacy ? "plain: " : "prehashed: ") << verified.error();
    EXPECT_EQ(verified.value(), "dovrel 1.2.3 linux-x86_64 data");
  }
}

TEST_F(MinisignTest, AcceptsASignatureWithoutTrustedComment) {
  std::string text = text_of_base64(sign_with_minisign(*keys_, data_));
  // Keeps the text up to and including the second newline: in "c\ns\nt\ng\n" the newlines are at 1
  // and 3, so four characters remain, "c\ns\n".
  std::string first_two_lines = text.substr(0, text.find('\n', text.find('\n') + 1) + 1);
  auto verified = verify_minisign_signature(key(), base64_of(first_two_lines), read_bytes(data_));
  ASSERT_TRUE(verified) << verified.error();
  EXPECT_EQ(verified.value(), "");
}

TEST_F(MinisignTest, RefusesWhatTheKeyDidNotSign) {
  std::string good = sign_with_minisign(*keys_, data_);
  std::string good_legacy = sign_with_minisign(*keys_, data_, true);
  std::string other_good = sign_with_minisign(*keys_, other_);
  struct Case {
    const char* name;
    std::string signature;
    const char* message;
  };
  // Character 40 of the signature line starts at bit 240, which is byte 30: past the 2 algorithm
  // bytes and 8 key id bytes, so the key still matches and only the signature is wrong. Character
  // 1 holds the high half of the second algorithm byte, where "RU" begins "ED" (prehashed) and
  // "RW" begins "Ed" (plain). The replaced global signature comes from the same key but covers
  // other data.
  const std::vector<Case> cases = {
      {"signed by another key", sign_with_minisign(*otherKeys_, data_), kOtherKey},
      {"signature of another file", sign_with_minisign(*keys_, other_), kBadSignature},
      {"plain signature of another file", sign_with_minisign(*keys_, other_, true), kBadSignature},
      {"signature byte flipped",
       edit_signature_line(good, 1, [](std::string& l) { l[40] = l[40] == 'A' ? 'B' : 'A'; }),
       kBadSignature},
      {"plain form claimed for a prehashed signature",
       edit_signature_line(good, 1, [](std::string& l) { l[1] = 'W'; }), kBadSignature},
      {"prehashed form claimed for a plain signature",
       edit_signature_line(good_legacy, 1, [](std::string& l) { l[1] = 'U'; }), kBadSignature},
      {"trusted comment edited",
       edit_signature_line(good, 2, [](std::string& l) { l += " version:9.9.9"; }),
       kBadTrustedComment},
      {"global signature replaced",
       edit_signature_line(good, 3, [&](std::string& l) { l = line_of(other_good, 3); }),
       kBadTrustedComment},
      {"unknown algorithm", edit_signature_line(good, 1, [](std::string& l) { l[1] = 'X'; }),
       kMalformedSignature},
      {"trusted comment without its signature",
       edit_signature_line(good, 3, [](std::string& l) { l.clear(); }), kMalformedSignature},
      {"not base64", "this is not base64!", kMalformedSignature},
      {"base64 of plain text", base64_of(std::string("hello\nworld\n")), kMalformedSignature},
      {"empty", "", kMalformedSignature},
  };
  for (const Case& c : cases) {
    auto verified = verify_minisign_signature(key(), c.signature, read_bytes(data_));
    ASSERT_FALSE(verified) << c.name;
    EXPECT_EQ(verified.error(), c.message) << c.name;
  }
}

TEST_F(MinisignTest, ReadsOnlyWellFormedPublicKeys) {
  std::string file = read_text(keys_->public_key_file);
  // Keeps its own newline, so the cases below can join it to another first line.
  std::string key_line = file.substr(file.find('\n') + 1);
  struct Case {
    const char* name;
    std::string base64_of_file;
    bool valid;
  };
  // The truncated key loses the final newline and five base64 characters, then gets a newline
  // back, so the line structure stays right and only the key is short.
  const std::vector<Case> cases = {
      {"as minisign wrote it", keys_->public_key_base64, true},
      {"with carriage returns", base64_of(file.substr(0, file.find('\n')) + "\r\n" + key_line),
       true},
      {"no comment line", base64_of(key_line), false},
      {"truncated key", base64_of(file.substr(0, file.size() - 6) + "\n"), false},
      {"not base64", "untrusted comment", false},
      {"a signature instead", sign_with_minisign(*keys_, data_), false},
      {"trailing text", base64_of(file + "more\n"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_minisign_public_key(c.base64_of_file).ok(), c.valid) << c.name;
  }
}

TEST(ReleaseKey, TheCommittedKeyIsAMinisignPublicKeyOfTheStoredLength) {
  // Needs no fixture, since nothing is signed here. A file that cannot be opened reads as empty
  // text and fails the length check.
  std::string base64 = base64_of(read_text(DOVREL_RELEASE_KEY_FILE));
  // Base64 turns each started group of 3 bytes into 4 characters, so 152 characters mean a file of
  // 112 to 114 bytes.
  EXPECT_EQ(base64.size(), 152u);
  EXPECT_TRUE(decode_minisign_public_key(base64));
}

}  // namespace
}  // namespace dovrel::update
