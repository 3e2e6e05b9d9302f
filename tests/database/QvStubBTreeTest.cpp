#include "database/core/QvStubBTree.h"
#include "database/ids/QvDbHandle.h"
#include "database/ids/QvDbObjectId.h"
#include "DbTestSupport.h"
#include "runtime/QvAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <new>
#include <set>
#include <string>

namespace {

TEST(QvDbHandleValueTest, TextFormIsUpperCaseHexWithoutLeadingZeros)
{
  const struct
  {
    std::uint64_t handle;
    const char16_t* text;
  } cases[] = {
      {0, u"0"}, {0x1A, u"1A"}, {0x100, u"100"}, {0xFFFFFFFFFFFFFFFFull, u"FFFFFFFFFFFFFFFF"},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(QvDbHandleValue(c.handle).toText() == c.text) << c.handle;
}

TEST(QvDbHandleValueTest, ParsingShiftsEveryCharacterAndKeepsTheLowSixteenDigits)
{
  const struct
  {
    const char* text;
    std::uint64_t handle;
  } cases[] = {
      {"1a", 0x1A}, {"1A", 0x1A}, {"001A", 0x1A}, {"1G", 0x10}, {"", 0},
      // Seventeen digits: the leading 1 is pushed out of the 64 bits.
      {"10000000000000000", 0}, {"123456789ABCDEF0F", 0x23456789ABCDEF0F},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QvDbHandleValue::fromText(c.text).value(), c.handle) << c.text;
    const std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
    EXPECT_EQ(QvDbHandleValue::fromText(wide.c_str()).value(), c.handle) << c.text;
  }
  EXPECT_EQ(QvDbHandleValue::fromText(static_cast<const char16_t*>(nullptr)).value(), 0u);
}

// Checks the B-tree shape independently: every node but the root holds 11 to 22 keys,
// each beside its own handle, all leaves lie at one depth, and the keys read in order
// ascend. Collects the handles.
int checkNode(const QvStubBTree::Node* node, bool isRoot, std::vector<std::uint64_t>& handles)
{
  EXPECT_LE(node->count, QvStubBTree::kMaxKeys);
  EXPECT_GE(node->count, isRoot ? 1 : QvStubBTree::kMaxKeys / 2);
  const bool leaf = node->children[0] == nullptr;
  int depth = -1;
  for (int i = 0; i <= node->count; ++i) {
    const QvStubBTree::Node* child = node->children[i];
    EXPECT_EQ(child == nullptr, leaf);
    if (child) {
      const int childDepth = checkNode(child, false, handles);
      EXPECT_TRUE(depth == -1 || depth == childDepth);
      depth = childDepth;
    }
    if (i < node->count) {
      handles.push_back(node->keys[i]->handle.value());
      EXPECT_EQ(node->handles[i], handles.back());
    }
  }
  return leaf ? 0 : depth + 1;
}

TEST(QvStubBTreeTest, TwentyThreeAscendingHandlesSplitTheRootInTheMiddle)
{
  QvStubBTree tree;
  for (std::uint64_t handle = 1; handle <= 23; ++handle)
    tree.newStub(nullptr, handle);
  const QvStubBTree::Node* root = tree.root();
  ASSERT_EQ(root->count, 1);
  EXPECT_EQ(root->keys[0]->handle.value(), 12u);
  EXPECT_EQ(root->children[0]->count, 11);
  EXPECT_EQ(root->children[1]->count, 11);
  EXPECT_EQ(root->children[1]->keys[0]->handle.value(), 13u);
}

TEST(QvStubBTreeTest, ThousandsOfHandlesInScrambledOrderAreFoundAndKeepTheTreeShape)
{
  QvStubBTree tree;
  constexpr std::uint64_t kCount = 5000;
  std::set<std::uint64_t> inserted;
  std::map<std::uint64_t, const QvIdStub*> made;
  // A permutation of 1..kCount (7919 is prime to kCount), spread to every third handle.
  for (std::uint64_t i = 0; i < kCount; ++i) {
    const std::uint64_t handle = 3 * ((i * 7919) % kCount + 1);
    made[handle] = tree.newStub(nullptr, handle);
    inserted.insert(handle);
  }
  ASSERT_EQ(inserted.size(), kCount);
  EXPECT_EQ(tree.stubCount(), kCount);
  EXPECT_EQ(tree.nextHandle().value(), 3 * kCount + 1);

  std::vector<std::uint64_t> inOrder;
  checkNode(tree.root(), true, inOrder);
  EXPECT_TRUE(std::equal(inOrder.begin(), inOrder.end(), inserted.begin(), inserted.end()));
  std::vector<std::uint64_t> visited;
  tree.forEachStub([&](const QvIdStub* stub) { visited.push_back(stub->handle.value()); });
  EXPECT_TRUE(std::equal(visited.begin(), visited.end(), inserted.begin(), inserted.end()));

  for (std::uint64_t handle = 0; handle <= 3 * kCount + 2; ++handle) {
    const QvIdStub* stub = tree.find(handle);
    if (inserted.count(handle)) {
      // A stub stays where it was made: ids are its address.
      ASSERT_EQ(stub, made[handle]) << handle;
      EXPECT_EQ(stub->handle.value(), handle);
    }
    else {
      EXPECT_EQ(stub, nullptr) << handle;
    }
  }
}

TEST(QvStubBTreeTest, ExistingHandlesAreRefusedWithoutChange)
{
  QvStubBTree tree;
  QvIdStub* first = tree.newStub(nullptr, 5);
  tree.newStub(nullptr, 0x20);
  EXPECT_EQ(tree.nextHandle().value(), 0x21u);
  // A lower handle leaves the next handle where it is.
  tree.newStub(nullptr, 3);
  EXPECT_EQ(tree.nextHandle().value(), 0x21u);

  QvIdStub duplicate(nullptr, 5);
  EXPECT_FALSE(tree.insert(&duplicate));
  EXPECT_EQ(errorCodeOf([&] { tree.newStub(nullptr, 0x20); }), eHandleExists);
  EXPECT_EQ(tree.stubCount(), 3u);
  EXPECT_EQ(tree.nextHandle().value(), 0x21u);
  EXPECT_EQ(tree.find(5), first);
}

// An allocation that fails while a stub goes in (its room, or a node that a split
// makes) leaves the tree as it was: every stub still found, the shape whole, and the
// same handle can go in afterwards.
TEST(QvStubBTreeTest, AFailedAllocationLeavesTheTreeAsItWas)
{
  QvStubBTree tree;
  std::vector<std::uint64_t> handles;
  int failures = 0;
  for (std::uint64_t handle = 1; handle <= 3000; ++handle) {
    for (int count = 0; count < 3; ++count) {
      failAllocationAfter(count);
      const bool failed = [&] {
        try {
          tree.newStub(nullptr, handle);
          return false;
        }
        catch (const std::bad_alloc&) {
          return true;
        }
      }();
      failAllocationAfter(-1);
      if (!failed)
        break;
      ++failures;
      ASSERT_EQ(tree.find(handle), nullptr) << handle;
      ASSERT_EQ(tree.stubCount(), handles.size()) << handle;
      std::vector<std::uint64_t> inOrder;
      if (tree.root())
        checkNode(tree.root(), true, inOrder);
      ASSERT_EQ(inOrder, handles) << handle;
    }
    if (!tree.find(handle))
      tree.newStub(nullptr, handle);
    handles.push_back(handle);
  }
  EXPECT_GT(failures, 0);
  std::vector<std::uint64_t> inOrder;
  checkNode(tree.root(), true, inOrder);
  EXPECT_EQ(inOrder, handles);
}

TEST(QvStubBTreeTest, HandlesAtTheTopOfTheSpaceLeaveTheNextHandleBelow)
{
  QvStubBTree tree;
  tree.newStub(nullptr, 0x40);
  for (const std::uint64_t top : {UINT64_MAX, UINT64_MAX - 1, QvStubBTree::kSeedCeiling}) {
    tree.newStub(nullptr, top);
    EXPECT_EQ(tree.nextHandle().value(), 0x41u) << top;
  }
  // The next handle is free: handing it out makes a new stub and moves it on.
  EXPECT_EQ(errorCodeOf([&] { tree.newStub(nullptr, tree.nextHandle()); }), eOk);
  EXPECT_EQ(tree.nextHandle().value(), 0x42u);
  tree.newStub(nullptr, QvStubBTree::kSeedCeiling - 1);
  EXPECT_EQ(tree.nextHandle().value(), QvStubBTree::kSeedCeiling);
}

using IdFromHandleTest = DatabaseTest;

TEST_F(IdFromHandleTest, CreatesAStubOnlyWhenAsked)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  QvStubBTree& tree = database->databaseImpl()->handleTree();

  EXPECT_TRUE(database->idFromHandle(0x40).isNullId());
  EXPECT_EQ(tree.stubCount(), 0u);
  const QvDbObjectId made = database->idFromHandle(0x40, true);
  ASSERT_FALSE(made.isNullId());
  EXPECT_EQ(made.handleOf().value(), 0x40u);
  EXPECT_EQ(made.databaseOf(), database.get());
  EXPECT_EQ(database->idFromHandle(0x40, true), made);
  EXPECT_EQ(database->idFromHandle(0x40), made);
  EXPECT_EQ(tree.stubCount(), 1u);

  EXPECT_TRUE(database->idFromHandle(0).isNullId());
  EXPECT_EQ(errorCodeOf([&] { database->idFromHandle(0, true); }), eInvalidInput);
}

}
