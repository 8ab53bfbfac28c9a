// The plain driver of the encoding's fuzz target: every input of its
// checked-in corpus through the same checks the libFuzzer target runs.

#include <gtest/gtest.h>

#include "tests/support/fuzz_corpus.h"
#include "tests/text/encoding_fuzz_entry.h"

namespace vor {
namespace {

TEST(EncodingFuzzEntry, Corpus) { test::RunFuzzCorpus("encoding", test::CheckEncodingFuzzInput); }

}  // namespace
}  // namespace vor
