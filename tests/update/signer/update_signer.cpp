// The test key's tool, for test builds and end-to-end update runs:
//   update_signer key         prints the test public key (for NORVALE_UPDATE_PUBLIC_KEY)
//   update_signer sign FILE   prints the Base64 signature of FILE (a feed's "edSignature")
#include "update/test_key.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "key" && argc == 2) {
    std::printf("%s\n", nvtest::testPublicKey().c_str());
    return 0;
  }
  if (command == "sign" && argc == 3) {
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "update_signer: cannot read %s\n", argv[2]);
      return 1;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::printf("%s\n", nvtest::testSignature(bytes).c_str());
    return 0;
  }
  std::fprintf(stderr, "usage: update_signer key | update_signer sign FILE\n");
  return 2;
}
