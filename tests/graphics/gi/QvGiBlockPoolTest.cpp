#include "graphics/gi/QvGiBlockPool.h"
#include "graphics/gi/QvGiGeometryMetafile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

struct Held
{
  std::uint8_t* block;
  std::size_t size;
};

// Blocks of every step, of the largest pooled size and of sizes the C library serves, many
// enough to fill more than one region: each is aligned, keeps what is written into it
// while the others are written, and a released block serves the next request of its step.
TEST(QvGiBlockPoolTest, BlocksAreDistinctAlignedAndReused)
{
  // 664 pooled bytes a round, about 20 MB in all: many regions.
  const std::size_t pooled[] = {1, 16, 17, 100, QvGiBlockPool::kLargestBlock};
  std::vector<Held> held;
  for (int round = 0; round < 30000; ++round)
    for (const std::size_t size : pooled)
      held.push_back({static_cast<std::uint8_t*>(QvGiBlockPool::allocate(size)), size});
  for (const std::size_t size : {QvGiBlockPool::kLargestBlock + 1, std::size_t(4096)})
    held.push_back({static_cast<std::uint8_t*>(QvGiBlockPool::allocate(size)), size});
  for (std::size_t i = 0; i < held.size(); ++i) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(held[i].block) % QvGiBlockPool::kStep, 0u);
    std::memset(held[i].block, int(i % 251), held[i].size);
  }
  for (std::size_t i = 0; i < held.size(); ++i)
    for (std::size_t j = 0; j < held[i].size; ++j)
      ASSERT_EQ(held[i].block[j], std::uint8_t(i % 251)) << "block " << i << " of " << held[i].size << " bytes";
  EXPECT_GT(QvGiBlockPool::reservedBytes(), std::size_t(16) << 20);

  const Held small = held[1];
  QvGiBlockPool::release(small.block, small.size);
#if defined(__SANITIZE_ADDRESS__)
  // Released, a block is poisoned until it is handed out again.
  EXPECT_TRUE(__asan_address_is_poisoned(small.block + small.size - 1));
#endif
  EXPECT_EQ(QvGiBlockPool::allocate(QvGiBlockPool::blockSize(small.size)), small.block);
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_FALSE(__asan_address_is_poisoned(small.block + small.size - 1));
#endif
  for (const Held& block : held)
    QvGiBlockPool::release(block.block, block.size);
}

// Threads taking and giving back blocks at once each get blocks of their own: what a
// thread writes into its blocks stays there until it releases them.
TEST(QvGiBlockPoolTest, ThreadsTakingBlocksAtOnceGetBlocksOfTheirOwn)
{
  std::atomic<int> overwritten = 0;
  const auto work = [&](std::uint8_t mark) {
    std::vector<Held> held;
    for (int round = 0; round < 20000; ++round) {
      const std::size_t size = 8 + std::size_t(round % 7) * 24;
      held.push_back({static_cast<std::uint8_t*>(QvGiBlockPool::allocate(size)), size});
      std::memset(held.back().block, mark, size);
      if (round % 3 == 2) {
        // Gives back the oldest it holds, after checking it.
        const Held oldest = held.front();
        held.erase(held.begin());
        if (std::any_of(oldest.block, oldest.block + oldest.size, [&](std::uint8_t b) { return b != mark; }))
          ++overwritten;
        QvGiBlockPool::release(oldest.block, oldest.size);
      }
    }
    for (const Held& block : held) {
      if (std::any_of(block.block, block.block + block.size, [&](std::uint8_t b) { return b != mark; }))
        ++overwritten;
      QvGiBlockPool::release(block.block, block.size);
    }
  };
  std::vector<std::thread> threads;
  for (std::uint8_t mark = 1; mark <= 4; ++mark)
    threads.emplace_back(work, mark);
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(overwritten, 0);
}

// A pooled counted object lives in a block of the pool, which its last release gives back.
TEST(QvGiBlockPoolTest, PooledObjectsTakeAndGiveBackABlock)
{
  // Held throughout, so that the pool keeps its free blocks rather than starting afresh.
  void* const held = QvGiBlockPool::allocate(8);
  constexpr std::size_t kSize = sizeof(QvGiPooledObject<QvGiGeometryMetafile>);
  QvSmartPtr<QvGiGeometryMetafile> metafile = QvGiGeometryMetafile::createObject();
  void* const block = metafile.get();
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % QvGiBlockPool::kStep, 0u);
  QvSmartPtr<QvGiGeometryMetafile> shared = metafile;
  metafile = nullptr;
  // Still counted: the block is not free.
  void* const other = QvGiBlockPool::allocate(kSize);
  EXPECT_NE(other, block);
  shared = nullptr;
  void* const again = QvGiBlockPool::allocate(kSize);
  EXPECT_EQ(again, block);
  for (void* const taken : {held, other, again})
    QvGiBlockPool::release(taken, taken == held ? 8 : kSize);
}

TEST(QvGiBlockPoolTest, BlockSizesRoundUpToTheStepWithinThePool)
{
  const struct
  {
    std::size_t size;
    std::size_t block;
  } cases[] = {{0, 0}, {1, 8}, {8, 8}, {9, 16}, {41, 48}, {500, 504}, {512, 512}, {513, 513}, {100000, 100000}};
  for (const auto& c : cases)
    EXPECT_EQ(QvGiBlockPool::blockSize(c.size), c.block) << c.size;
}

} // namespace
