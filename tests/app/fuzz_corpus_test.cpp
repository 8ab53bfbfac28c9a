// The plain drivers of the application's fuzz targets: every input of their
// checked-in corpora through the same checks the libFuzzer targets run.

#include <gtest/gtest.h>

#include "tests/app/commands/transforms_fuzz_entry.h"
#include "tests/app/settings/settings_fuzz_entry.h"
#include "tests/support/fuzz_corpus.h"

namespace vor {
namespace {

TEST(SettingsFuzzEntry, Corpus) { test::RunFuzzCorpus("settings", test::CheckSettingsFuzzInput); }

TEST(TransformsFuzzEntry, Corpus) { test::RunFuzzCorpus("transforms", test::CheckTransformsFuzzInput); }

}  // namespace
}  // namespace vor
