// The updater's test signing key. Its private half exists only here, made
// from a fixed seed, so test builds and the end-to-end runs can sign program
// files; no release build may be configured with its public half.
#pragma once

#include <sodium.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace nvtest {

struct TestKeyPair {
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
};

inline const TestKeyPair& testKeyPair() {
  static const TestKeyPair pair = [] {
    static const unsigned char seed[crypto_sign_SEEDBYTES + 1] = "Norvale updater test key, seed 1";
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    TestKeyPair keys;
    crypto_sign_seed_keypair(keys.publicKey, keys.secretKey, seed);
    return keys;
  }();
  return pair;
}

inline std::string base64Encode(const unsigned char* data, size_t size) {
  std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(&text[0], text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  text.resize(std::strlen(text.c_str()));
  return text;
}

inline std::string base64Encode(const std::string& bytes) {
  return base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The 44-character Base64 text of the public half.
inline std::string testPublicKey() { return base64Encode(testKeyPair().publicKey, crypto_sign_PUBLICKEYBYTES); }

// The raw 64-byte Ed25519 signature of `bytes`.
inline std::string testSignatureBytes(const std::string& bytes) {
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                       testKeyPair().secretKey);
  return std::string(reinterpret_cast<const char*>(signature), sizeof signature);
}

// The Base64 text of that signature, as a feed carries it.
inline std::string testSignature(const std::string& bytes) { return base64Encode(testSignatureBytes(bytes)); }

}  // namespace nvtest
