// Sync kinds combine as bit sets; a result's unset counts read as 0.
#include <gtest/gtest.h>

#include "services/sync/e_sync_type.h"
#include "services/sync/sync_result.h"

namespace moravin {
namespace {

using T = ESyncType;

TEST(SyncTypes, AddAndRemoveAreBitOperations) {
  struct Case {
    T set, other, added, removed;
  };
  const Case cases[] = {
      {T::data, T::event, T::dataEvent, T::data},
      {T::dataEvent, T::event, T::dataEvent, T::data},
      {T::empty, T::note, T::note, T::empty},
      {T::dataEventNote, T::event, T::dataEventNote, T::dataNote},
      {T::data, T::note, T::dataNote, T::data},
      {T::note, T::note, T::note, T::empty},
      {T::eventNote, T::dataNote, T::dataEventNote, T::event},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(syncTypeName(c.set) + " / " + syncTypeName(c.other));
    EXPECT_EQ(add(c.set, c.other), c.added);
    EXPECT_EQ(remove(c.set, c.other), c.removed);
  }
}

TEST(SyncTypes, HoldsTestsEachKindBit) {
  EXPECT_TRUE(holds(T::dataNote, T::data));
  EXPECT_TRUE(holds(T::dataNote, T::note));
  EXPECT_FALSE(holds(T::dataNote, T::event));
  EXPECT_FALSE(holds(T::dataNote, T::empty));  // the empty set is no kind
  EXPECT_FALSE(holds(T::data, T::dataEvent));
  EXPECT_TRUE(isEmpty(remove(T::dataEventNote, T::dataEventNote)));
  EXPECT_EQ(syncTypeOf(8 | 5), T::dataNote);  // bits beyond the three kinds are not kinds
}

TEST(SyncTypes, UnsetCountsReadAsZero) {
  SyncResult result;
  EXPECT_FALSE(result.showTip);
  EXPECT_EQ(result.downloadCount(), 0);
  EXPECT_EQ(result.uploadCount(), 0);
  EXPECT_FALSE(result.succeeded());  // no outcome yet is not success
  result.lastUploadCount = 3;
  result.error = ESyncError::success;
  EXPECT_EQ(result.uploadCount(), 3);
  EXPECT_TRUE(result.succeeded());
}

}  // namespace
}  // namespace moravin
