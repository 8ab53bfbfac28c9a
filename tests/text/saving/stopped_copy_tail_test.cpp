// A save killed while it copies over the file, and then a line another
// program appended: the file is still what the stopped copy left, followed
// by the appended bytes, and the question calls it damaged whatever the
// lengths of the two contents. A file that holds one content whole, or the
// old one cut short, with bytes appended is no stopped copy.

#include "text/saving/interrupted_save_fixture.h"

namespace vor {
namespace {

namespace fs = std::filesystem;
using namespace test;

// Bytes another program appends: unlike both contents at every offset
// but where a line end meets a line end.
std::string Tail(size_t size) {
    std::string text;
    while (text.size() < size) text += "appended by another program\n";
    text.resize(size);
    return text;
}

void Append(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

class StoppedCopyTailTest : public InterruptedSaveTest {
protected:
    // Every file of the row: the file, its link, the save's files.
    void RemoveAll() const {
        for (const fs::path& root : {dir, fs::path(cache_)})
            for (const auto& e : fs::recursive_directory_iterator(root))
                if (e.is_regular_file()) fs::remove(e.path());
    }
};

TEST_F(StoppedCopyTailTest, AStoppedCopyWithBytesAppendedIsDamagedWhateverTheLengths) {
    constexpr size_t kShort = 300000, kLong = 700000, kEven = 500000;
    constexpr size_t kDifference = kLong - kShort;
    constexpr size_t kLastBlockAt = 5 * 65536;  // where a copy of 64 KiB pieces stops, a 4 KiB block's start
    struct Case {
        const char* Name;
        size_t OldSize, NewSize;
        TSaveStep Step;
        int64_t Bytes;  // written when the save is killed
        size_t CutTo;   // the file cut to this length before the tail (0: not cut)
        size_t TailSize;
        bool Stopped;  // what a stopped copy leaves, with the tail after it
    };
    const Case cases[] = {
        {"new longer, short tail", kShort, kLong, TSaveStep::stTargetWriting, 131072, 0, 100, true},
        {"new longer, tail longer than the difference", kShort, kLong, TSaveStep::stTargetWriting, 131072, 0,
         kDifference + 50000, true},
        {"new longer, copied past the old length, short tail", kShort, kLong, TSaveStep::stTargetWriting, 400000, 0,
         100, true},
        // Stopped at the start of the old content's last, partial block:
        // nothing but new bytes before it.
        {"new longer, stopped in the old content's last block", kLastBlockAt + 1000, kLong,
         TSaveStep::stTargetWriting, kLastBlockAt - 1000, 0, 100, true},
        {"new shorter, short tail", kLong, kShort, TSaveStep::stTargetWriting, 131072, 0, 100, true},
        {"new shorter, tail longer than the difference", kLong, kShort, TSaveStep::stTargetWriting, 131072, 0,
         kDifference + 50000, true},
        {"equal lengths, tail", kEven, kEven, TSaveStep::stTargetWriting, 131072, 0, 100, true},
        {"equal lengths, long tail", kEven, kEven, TSaveStep::stTargetWriting, 131072, 0, 50000, true},
        // Not a stopped copy: the file untouched by the copy or holding its
        // whole result, or an ordinary edit of the old content.
        {"old whole, new longer", kShort, kLong, TSaveStep::stRecordNamed, 0, 0, 100, false},
        {"old whole, new shorter", kLong, kShort, TSaveStep::stRecordNamed, 0, 0, 100, false},
        {"new whole, new longer", kShort, kLong, TSaveStep::stTargetTruncated, 0, 0, 100, false},
        {"new whole, new shorter", kLong, kShort, TSaveStep::stTargetTruncated, 0, 0, 100, false},
        {"new whole, new shorter, long tail", kLong, kShort, TSaveStep::stTargetTruncated, 0, 0,
         kDifference + 50000, false},
        {"old cut short, new longer", kShort, kLong, TSaveStep::stRecordNamed, 0, 200000, 100, false},
        {"old cut short in its last block, new longer", kShort, kLong, TSaveStep::stRecordNamed, 0, 299500, 100,
         false},
        {"old cut short, new shorter", kLong, kShort, TSaveStep::stRecordNamed, 0, 500000, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string old = Pattern('a', c.OldSize), fresh = Pattern('A', c.NewSize);
        const std::string target = Path("doc.txt");
        WriteBytes(target, old);
        ASSERT_EQ(::link(target.c_str(), Path("link.txt").c_str()), 0);
        KillSaveAt(target, c.Step, c.Bytes, fresh);
        const std::string left = ReadBytes(target);
        if (c.Stopped) {
            // Neither content, at least as long as the shorter one.
            EXPECT_TRUE(left != old && left != fresh);
            EXPECT_GE(left.size(), std::min(c.OldSize, c.NewSize));
            if (c.Bytes > static_cast<int64_t>(c.OldSize)) {
                EXPECT_GT(left.size(), c.OldSize) << "the copy went past the old length";
            }
        }
        if (c.CutTo > 0) {
            ASSERT_EQ(::truncate(target.c_str(), static_cast<off_t>(c.CutTo)), 0);
        }
        Append(target, Tail(c.TailSize));

        // The next opening, through the other link.
        TVorSettledSaves settled = SettleInterruptedSaves(Path("link.txt"));
        EXPECT_EQ(settled.Finished, 0);
        ASSERT_EQ(settled.Asked.size(), 1u);
        const TVorInterruptedSave& asked = settled.Asked[0];
        EXPECT_EQ(asked.State, isChanged);
        EXPECT_EQ(asked.Holds, fhNeither);
        EXPECT_EQ(asked.StoppedCopy, c.Stopped);
        EXPECT_EQ(asked.NewContent.empty(), false) << "the complete new content is named";
        settled = {};
        RemoveAll();
    }
}

}  // namespace
}  // namespace vor
