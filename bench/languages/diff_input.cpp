// The diff input: unified diffs of several files with chunks of removed,
// added and context lines, and now and then a context diff.

#include "bench/languages/language_inputs.h"

namespace vor::bench {
namespace {

// The last line of the second chunk is a single space, the context form of an empty line, and the
// file names are followed by tabs. An editor that strips trailing blanks or expands tabs would
// change the input.
constexpr std::string_view kUnifiedTemplate = R"diff(diff -u a/src/widget_{N}.cpp b/src/widget_{N}.cpp
--- a/src/widget_{N}.cpp	2024-01-01 10:00:00.000000000 +0100
+++ b/src/widget_{N}.cpp	2024-01-02 11:30:00.000000000 +0100
@@ -10,7 +10,8 @@ int Compute{N}(const int* data, unsigned long n)
     int sum = 0;
     for (unsigned long i = 0; i < n; ++i) {
-        if (data[i] % 3 == 0) sum += data[i] << 2;
+        if (data[i] % 3 == 0 && data[i] != 0) sum += data[i] << 2;
+        else if (data[i] >= 100) sum -= data[i] / 7;
         else sum ^= data[i];
     }
     return sum;
@@ -40,6 +41,6 @@ void Widget{N}::SetValue(int32_t value)
     if (value == value_) return;
-    value_ = value;
+    value_ = Clamp(value);
     ++changes_;
 }
 
)diff";

// Both ranges say 1,4 and each side lists four lines, so a line added to or removed from one side
// needs its range changed too.
constexpr std::string_view kContextTemplate = R"diff(*** a/notes_{N}.txt	2024-01-01 10:00:00
--- b/notes_{N}.txt	2024-01-02 11:30:00
***************
*** 1,4 ****
  first line of note {N}
! second line
  third line
- fourth line
--- 1,4 ----
  first line of note {N}
! second line, changed
  third line
+ a new fourth line

)diff";

const TBenchInputRegistrar kDiffInput("Diff File", [](size_t bytes) {
    std::string text = RepeatTemplate(kUnifiedTemplate, bytes);
    // The context diffs follow all the unified ones and count from 0 again. They add about a
    // twentieth: for 5242880 bytes, at least 262144 more. Below 20 bytes the division gives 0 and
    // none are added.
    text += RepeatTemplate(kContextTemplate, bytes / 20);
    return text;
});

}  // namespace
}  // namespace vor::bench
