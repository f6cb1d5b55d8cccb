// libFuzzer target for the search data loader.

#include <cstdio>
#include <cstdlib>

#include "fuzz/search_data_property.h"

// Any fault text aborts the process, so libFuzzer records the input as a crash; an empty text lets
// fuzzing continue.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = ts::fuzz::CheckSearchDataLoader(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
