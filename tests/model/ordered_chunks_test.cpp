// The export writers' piece pipeline: pieces leave in the order they came,
// whatever thread formatted them, no more of them are held than there are
// buffers, and a worker the system refuses fails the pipeline without
// leaving threads running.
#include "model/ordered_chunks.h"

#include "model/zip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

TEST(OrderedChunks, PiecesLeaveInOrderWithinTheBuffers) {
  for (const unsigned workers : {0u, 1u, 3u}) {
    SCOPED_TRACE(workers);
    const size_t buffers = 2 * workers + 1;
    std::atomic<int> held{0}, mostHeld{0};
    std::vector<std::string> out, expected;
    {
      nv::OrderedChunks chunks(workers, buffers, 64, [&](std::string_view text, uint32_t crc) {
        EXPECT_EQ(crc, nv::crc32(text));
        out.emplace_back(text);
        --held;
      });
      std::mt19937 random(7);
      for (int i = 0; i < 500; ++i) {
        // Some pieces outgrow their buffer of 64 bytes.
        const size_t length = std::uniform_int_distribution<size_t>(0, 100)(random);
        expected.push_back(std::to_string(i) + ":" + std::string(length, 'x'));
        chunks.add([&, i, length](nv::PieceText& text) {
          const int now = ++held;
          int most = mostHeld;
          while (now > most && !mostHeld.compare_exchange_weak(most, now)) {
          }
          text.append(std::to_string(i) + ":");
          text.append(std::string(length, 'x'));
        });
      }
      chunks.finish();
    }
    ASSERT_EQ(out.size(), 500u);
    for (int i = 0; i < 500; ++i) EXPECT_EQ(out[i], expected[i]);
    EXPECT_LE(static_cast<size_t>(mostHeld.load()), buffers);
  }
}

// Before, the threads already started were destroyed while running when a
// later one could not start, and std::terminate ended the program.
TEST(OrderedChunks, ARefusedWorkerStopsTheStartedOnesAndPassesTheFailureOn) {
  struct Refusal {
    const char* name;
    void (*raise)();
  };
  const Refusal refusals[] = {
      {"no thread", [] { throw std::system_error(EAGAIN, std::generic_category()); }},
      {"no memory", [] { throw std::bad_alloc(); }},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    std::atomic<int> started{0}, ended{0};
    const auto startTwo = [&](std::function<void()> work) {
      if (started == 2) refusal.raise();
      ++started;
      return std::thread([&, work] {
        work();
        ++ended;
      });
    };
    bool consumed = false;
    try {
      nv::OrderedChunks chunks(4, 8, 64, [&](std::string_view, uint32_t) { consumed = true; }, startTwo);
      ADD_FAILURE() << "the pipeline started";
    } catch (const std::system_error&) {
      EXPECT_STREQ(refusal.name, "no thread");
    } catch (const std::bad_alloc&) {
      EXPECT_STREQ(refusal.name, "no memory");
    }
    EXPECT_EQ(started, 2);
    EXPECT_EQ(ended, 2);  // joined before the failure left the constructor
    EXPECT_FALSE(consumed);
  }
}

}  // namespace
