// A process's command line as /proc gives it: splitting never loses or adds
// a byte, and the program rules accept whatever comes out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/process/process.h"
#include "store/programs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const auto args = platform::SplitCommandLine(raw);
    std::string joined;
    for (const std::string& a : args) joined += a + '\0';
    // The kernel's form ends with a zero byte; a rewritten title may not.
    if (joined != raw && joined != raw + '\0') std::abort();
    const store::ProcessImage process{args.empty() ? std::string() : args.front(), args};
    const std::string windows = store::WindowsProgramArgument(args);
    const store::ProgramEntry entry = store::EntryForProcess(process, "");
    if (!windows.empty() && !store::MatchesProgram(entry, process)) std::abort();
    if (windows.empty() && !entry.path.empty() && !store::MatchesProgram(entry, process)) std::abort();
    return 0;
}
