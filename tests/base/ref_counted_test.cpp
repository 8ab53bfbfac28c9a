// Reference-counted objects and their holder.

#include "base/ref_counted.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace vor {
namespace {

// The destructor counts into an integer owned by the test, which stays readable after the object
// is gone. Being protected, it keeps tests from deleting the object directly, so it goes only
// through its reference count.
class TCounted : public TVorRefCounted {
public:
    explicit TCounted(int* freed) : freed_(freed) {}

protected:
    ~TCounted() override { ++*freed_; }

private:
    int* freed_;
};

using TCountedRef = TVorRef<TCounted>;

TEST(RefCounted, HoldersTakeAndReleaseReferences) {
    int freed = 0;
    // A new object starts at zero references; the first holder brings it to one.
    auto* object = new TCounted(&freed);
    EXPECT_EQ(object->RefCount(), 0);
    {
        TCountedRef a(object);
        EXPECT_EQ(object->RefCount(), 1);
        TCountedRef b = a;  // copy: one more
        EXPECT_EQ(object->RefCount(), 2);
        TCountedRef c = std::move(b);  // move: the reference changes hands
        EXPECT_EQ(object->RefCount(), 2);
        EXPECT_FALSE(b);
        EXPECT_TRUE(c == a);
        TCountedRef& sameA = a;
        TCountedRef& sameC = c;
        a = sameA;  // self-assignment keeps the reference
        c = std::move(sameC);
        EXPECT_EQ(object->RefCount(), 2);
        c.Reset();
        EXPECT_EQ(object->RefCount(), 1);
        EXPECT_EQ(freed, 0);
    }
    EXPECT_EQ(freed, 1);  // the last holder freed it
}

TEST(RefCounted, AssigningReleasesTheHeldObject) {
    int freedFirst = 0, freedSecond = 0;
    TCountedRef holder(new TCounted(&freedFirst));
    TCountedRef other(new TCounted(&freedSecond));
    holder = other;
    EXPECT_EQ(freedFirst, 1);
    EXPECT_EQ(other->RefCount(), 2);
    // The second object has two holders here. Clearing this one leaves one reference, and the next
    // assignment drops the last.
    holder = nullptr;
    other = TCountedRef();
    EXPECT_EQ(freedSecond, 1);
}

TEST(RefCounted, ReleasingAReferenceNeverTakenIsRefused) {
    int freed = 0;
    auto* loose = new TCounted(&freed);
    // At count zero the release throws and leaves the object alive, so the pair of calls below can
    // take the count to 1 and back, which frees it.
    EXPECT_THROW(loose->ReleaseReference(), std::logic_error);
    EXPECT_EQ(freed, 0);
    loose->AddReference();
    loose->ReleaseReference();
    EXPECT_EQ(freed, 1);
}

}  // namespace
}  // namespace vor
