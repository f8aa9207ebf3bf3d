// Tests of the double-ended queue: both ends, ownership and the notifications.
#include "Orlo.System.Deque.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tracks how many objects are alive through a counter owned by the test, which must outlive them.
// The implicit copy constructor would not count, so the objects are handed around by pointer.
struct TCounted {
  explicit TCounted(int &Live) : FLive(Live) { ++FLive; }
  ~TCounted() { --FLive; }
  int &FLive;
};

} // namespace

// After the three pushes the order is C, A, B, so the front yields C and the back yields B. Taking
// from an empty deque gives nullptr instead of raising.
TEST(Deque, BothEndsKeepOrder) {
  TDeque<int> Deque(false);
  int A = 1, B = 2, C = 3;
  EXPECT_EQ(Deque.ExtractFront(), nullptr);
  EXPECT_EQ(Deque.RemoveBack(), nullptr);
  Deque.PushBack(&A);
  Deque.PushBack(&B);
  Deque.PushFront(&C);
  EXPECT_EQ(Deque.Count(), 3);
  EXPECT_EQ(Deque.ExtractFront(), &C);
  EXPECT_EQ(Deque.ExtractBack(), &B);
  EXPECT_EQ(Deque.RemoveFront(), &A)
      << "a deque that does not own its items hands them back";
  EXPECT_TRUE(Deque.IsEmpty());
  // An item pushed at the front of an emptied deque must also be reachable from the back.
  Deque.PushFront(&A);
  EXPECT_EQ(Deque.ExtractBack(), &A);
  EXPECT_EQ(Deque.ExtractFront(), nullptr);
}

TEST(Deque, OwningDequeFreesRemovedItemsOnly) {
  int Live = 0;
  std::vector<std::string> Heard;
  {
    TDeque<TCounted> Deque(true);
    // The handler also runs while the deque is destroyed, so Heard has to be declared outside the
    // block.
    Deque.SetOnValueNotify([&](TDeque<TCounted> &, TCounted *,
                               TOrloCollectionNotification Action) {
      Heard.push_back(Action == qnAdded     ? "added"
                      : Action == qnRemoved ? "removed"
                                            : "extracted");
    });
    Deque.PushBack(new TCounted(Live));
    Deque.PushBack(new TCounted(Live));
    Deque.PushBack(new TCounted(Live));
    // An owning deque deletes the removed item and returns nullptr, so no dangling pointer gets
    // out.
    EXPECT_EQ(Deque.RemoveFront(), nullptr);
    EXPECT_EQ(Live, 2);
    // Extracting passes ownership to the caller: Live stays at 2 until the explicit delete, and
    // the deque then frees the last item.
    TCounted *Kept = Deque.ExtractFront();
    ASSERT_NE(Kept, nullptr);
    EXPECT_EQ(Live, 2);
    delete Kept;
  }
  EXPECT_EQ(Live, 0) << "the last item is freed with the deque";
  EXPECT_EQ(Heard,
            (std::vector<std::string>{"added", "added", "added", "removed",
                                      "extracted", "removed"}));
}
