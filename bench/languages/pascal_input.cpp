// The Pascal input: the generated units the framework's Pascal benchmarks
// use, so the shared scan benchmark measures Pascal on the same text.

#include "bench/highlight/pascal_source_gen.h"
#include "bench/languages/language_inputs.h"

namespace vor::bench {
namespace {

const TBenchInputRegistrar kPascalInput("ObjectPascal", [](size_t bytes) { return GeneratePascalSource(bytes); });

}  // namespace
}  // namespace vor::bench
