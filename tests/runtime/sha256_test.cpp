// SHA-256 against published test vectors and digests taken with sha256sum,
// lengths chosen around the padding boundaries (55, 56, 63, 64, 65 bytes).
#include "devhost/loader/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Digests the whole input in one update and renders it as lowercase hex, to compare with the
// strings below.
std::string hex_digest(const std::string& bytes) {
  devhost::Sha256 sha;
  sha.update(bytes);
  const auto d = sha.finish();
  return devhost::to_hex(d.data(), d.size());
}

// An input and its expected digest in hex.
struct Vector {
  std::string input;
  const char* digest;
};

TEST(Sha256, KnownDigests) {
  const Vector vectors[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Vector& v : vectors) {
    // The message gives the size rather than the input, so the million-byte case stays readable.
    EXPECT_EQ(hex_digest(v.input), v.digest) << v.input.size() << " bytes";
  }
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  const std::string whole(119, 'a');
  // Each cut splits the same 119 bytes into two updates, which must match the digest of all 119
  // bytes given at once. Cuts 55, 63 and 64 put the split at or just under a 64-byte block, while
  // 1 and 100 leave a short piece on one side.
  for (const size_t cut : {1u, 55u, 63u, 64u, 100u}) {
    devhost::Sha256 sha;
    sha.update(whole.substr(0, cut));
    sha.update(whole.substr(cut));
    const auto d = sha.finish();
    EXPECT_EQ(devhost::to_hex(d.data(), d.size()),
              "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb")
        << "cut at " << cut;
  }
}

}  // namespace
