/*
 * Opens an add-on module in three steps. The file is first checked by reading its ELF header and
 * program headers, and only then handed to dlopen. The five entry points are then looked up by
 * name, and any missing one raises ts::EError. The returned object is shared, so every
 * TLoadedAddOn made from it keeps it alive. Its destructor closes the handle only when the
 * module's DllCanUnloadNow answers S_OK, or when that entry point was never found.
 */
#include "host/addons/module_library.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/errors.h"

namespace tavra {
namespace {

// dlerror starts with the path, which the caller's message already names.
std::string LoadFailure(const std::string& path) {
    // dlerror gives the most recent failure once and clears it, so it is read right after the
    // failing call.
    const char* error = dlerror();
    std::string reason = error ? error : "unknown reason";
    const std::string prefix = path + ": ";
    // Starts-with test: removes "path: " only when the message begins with it.
    if (reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
    return reason;
}

#if defined(__x86_64__)
constexpr std::uint16_t kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::uint16_t kHostMachine = EM_AARCH64;
#else
#error "Name this processor's ELF machine code"
#endif

// Why dlopen must not be given the file, or "" when it may. The loader maps every loadable
// segment and touches its pages: a segment that runs past the end of a truncated file raises
// SIGBUS inside dlopen, so the host checks the ranges itself before.
std::string UnloadableReason(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // O_CLOEXEC keeps the descriptor out of any child process; closer releases it on every return
    // below.
    if (fd < 0) return std::strerror(errno);
    struct TClose {
        int fd;
        ~TClose() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const std::string sizeText = " (" + std::to_string(size) + " bytes)";
    const auto readAt = [fd](void* into, std::size_t count, std::uint64_t offset) {
        return ::pread(fd, into, count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
    };

    Elf64_Ehdr header{};
    // A file shorter than the header is read whole; a 10-byte file that starts with the magic then
    // gets "too short", one that does not gets "no ELF file".
    const auto headerBytes = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof header));
    if (!readAt(&header, headerBytes, 0)) return std::strerror(errno);
    // Files under SELFMAG bytes skip this test and fall to the length check below.
    if (headerBytes >= SELFMAG && std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return "it is no ELF file";
    if (headerBytes < sizeof header) return "the file is too short for an ELF header" + sizeText;
    if (header.e_ident[EI_CLASS] != ELFCLASS64) return "it is not a 64-bit ELF file";
    if (header.e_ident[EI_DATA] != ELFDATA2LSB) return "it is not a little-endian ELF file";
    if (header.e_machine != kHostMachine)
        return "it is built for another processor (ELF machine " +
               std::to_string(header.e_machine) + ")";
    if (header.e_type != ET_DYN) return "it is not a shared object";
    // Only entries of exactly Elf64_Phdr size can be read into the vector below.
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0)
        return "its ELF header has no usable program headers";
    // At most 65535 entries, so the product fits in 64 bits.
    const std::uint64_t tableSize = std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
    // e_phoff is checked first so that size - e_phoff cannot wrap.
    if (header.e_phoff > size || tableSize > size - header.e_phoff)
        return "its program headers end past the end of the file" + sizeText;
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!readAt(segments.data(), tableSize, header.e_phoff)) return std::strerror(errno);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Elf64_Phdr& segment = segments[i];
        // Only the segment kinds the dynamic loader maps from the file are checked.
        if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
        if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset)
            return "segment " + std::to_string(i) + " ends past the end of the file" + sizeText;
    }
    return "";
}

}  // namespace

std::shared_ptr<TModuleLibrary> TModuleLibrary::Open(const std::string& path) {
    std::error_code ec;
    // With an error code, exists does not throw; a failed check reads as a missing file.
    if (path.empty() || !std::filesystem::exists(path, ec))
        throw ts::EError("Add-on module \"" + path + "\" does not exist");
    // The constructor is private, so make_shared cannot be used.
    std::shared_ptr<TModuleLibrary> library(new TModuleLibrary());
    // Absolute, so that dlopen never searches the library path for a bare file name.
    library->path_ = std::filesystem::absolute(path).lexically_normal().string();
    if (const std::string reason = UnloadableReason(library->path_); !reason.empty())
        throw ts::EError("\"" + path + "\" is not a loadable shared object: " + reason);
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps
    // the module's symbols out of reach of libraries loaded later.
    library->handle_ = dlopen(library->path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library->handle_)
        throw ts::EError("\"" + path +
                         "\" is not a loadable shared object: " + LoadFailure(library->path_));

    auto find = [&](const char* name) {
        void* symbol = dlsym(library->handle_, name);
        // On throw the partly filled library is released, and its destructor sees only the entry
        // points found so far.
        if (!symbol)
            throw ts::EError("\"" + path + "\" is not an add-on module: it does not export " +
                             name);
        return symbol;
    };
    // Function pointers from dlsym: the platform guarantees the conversion.
    library->getClassObject_ = reinterpret_cast<GetClassObjectFn>(find("DllGetClassObject"));
    // Looked up second: when DllGetClassObject is missing, canUnloadNow_ is still null and the
    // destructor closes the handle unconditionally.
    library->canUnloadNow_ = reinterpret_cast<NoArgumentFn>(find("DllCanUnloadNow"));
    library->registerServer_ = reinterpret_cast<NoArgumentFn>(find("DllRegisterServer"));
    library->unregisterServer_ = reinterpret_cast<NoArgumentFn>(find("DllUnregisterServer"));
    library->registerAddOn_ = reinterpret_cast<RegisterAddOnFn>(find("GvDllRegisterAddOn"));
    return library;
}

TModuleLibrary::~TModuleLibrary() {
    if (!handle_) return;
    // Without its entry point (a library that failed to open) nothing of it can be alive.
    if (!canUnloadNow_ || canUnloadNow_() == ts::S_OK) dlclose(handle_);
}

ts::HRESULT TModuleLibrary::GetClassObject(const ts::GUID& classId, const ts::GUID& iid,
                                           void** object) const {
    return getClassObject_(classId, iid, object);
}

ts::HRESULT TModuleLibrary::CanUnloadNow() const { return canUnloadNow_(); }

ts::HRESULT TModuleLibrary::RegisterServer() const { return registerServer_(); }

ts::HRESULT TModuleLibrary::UnregisterServer() const { return unregisterServer_(); }

ts::HRESULT TModuleLibrary::RegisterAddOn(const char* id, bool active) const {
    // The module takes the flag as a 32-bit integer, 1 or 0.
    return registerAddOn_(id, active ? 1 : 0);
}

}  // namespace tavra
