#pragma once
// Replaces the global allocation functions so a benchmark counts the heap allocations made through
// them (a driver's own malloc calls are not ours to count). Include it in one file of a program only.
//
// While `watchingAllocations` is set, each allocation is also put down to who asked for it: this
// program (directly or through the standard library), or a shared library it called, such as the GL
// driver's shader compiler, which is C++ and allocates through these same functions. While
// `tracingAllocations` is set as well, each one passes through AllocationSeen, for a debugger's
// breakpoint, and its call stack is kept for PrintAllocationTraces.

#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

inline std::atomic<long long> allocations{0};
inline std::atomic<bool> watchingAllocations{false};
inline std::atomic<bool> tracingAllocations{false};

[[gnu::noinline]] inline void AllocationSeen() { asm volatile(""); }

/// Allocations seen while watching, by the object file the request came from.
struct AllocationSource {
  const char* file = nullptr;  // the loader's name for it; null for this program
  long long count = 0;
};

namespace allocation_watch {

constexpr int kSources = 8, kTraces = 64, kDepth = 28;
inline AllocationSource sources[kSources];  // [0] is this program
inline void* traces[kTraces][kDepth];
inline int traceDepths[kTraces];
inline int traceCount = 0;
inline long long tracesMissed = 0;
inline std::atomic_flag busy = ATOMIC_FLAG_INIT;
inline thread_local bool inside = false;

/// A function of this program's that a library may call: the standard library's templates built into
/// the program are exported, so a library's calls to them land here. Our own functions are not exported.
inline bool StandardInProgram(const char* symbol) {
  return symbol && (std::strncmp(symbol, "_ZNSt", 5) == 0 || std::strncmp(symbol, "_ZNKSt", 6) == 0 ||
                    std::strncmp(symbol, "_ZSt", 4) == 0);
}

/// Libraries an allocation passes through on its way from whoever asked for it.
inline bool PassesThrough(const char* file) {
  if (!file) return false;
  const char* name = std::strrchr(file, '/');
  name = name ? name + 1 : file;
  return std::strncmp(name, "libstdc++", 9) == 0 || std::strncmp(name, "libc.so", 7) == 0 ||
         std::strncmp(name, "libgcc_s", 8) == 0;
}

[[gnu::noinline]] inline void Watch() {
  if (inside) return;
  inside = true;
  void* frames[kDepth];
  const int depth = backtrace(frames, kDepth);
  Dl_info self{};
  dladdr(reinterpret_cast<void*>(&AllocationSeen), &self);
  // frames[0] is here and frames[1] operator new; the first frame after them outside the standard
  // library says who asked. A stack that cannot be read is counted as the program's own.
  const char* who = nullptr;
  for (int i = 2; i < depth; ++i) {
    Dl_info info{};
    if (!dladdr(frames[i], &info)) break;
    if (info.dli_fbase == self.dli_fbase) {
      if (StandardInProgram(info.dli_sname)) continue;
      break;
    }
    if (PassesThrough(info.dli_fname)) continue;
    who = info.dli_fname;
    break;
  }
  while (busy.test_and_set(std::memory_order_acquire)) {
  }
  // A library takes the first free row; past the table's end the last row takes the rest.
  int row = 0;
  if (who) {
    row = kSources - 1;
    for (int i = 1; i < kSources; ++i)
      if (sources[i].file == who || !sources[i].file) {
        row = i;
        break;
      }
    if (!sources[row].file) sources[row].file = who;
  }
  ++sources[row].count;
  if (tracingAllocations.load(std::memory_order_relaxed)) {
    if (traceCount < kTraces) {
      std::memcpy(traces[traceCount], frames, sizeof(void*) * static_cast<size_t>(depth));
      traceDepths[traceCount++] = depth;
    } else {
      ++tracesMissed;
    }
  }
  busy.clear(std::memory_order_release);
  inside = false;
}

}  // namespace allocation_watch

/// Forgets the allocations watched and the stacks kept so far.
inline void ResetWatchedAllocations() {
  using namespace allocation_watch;
  while (busy.test_and_set(std::memory_order_acquire)) {
  }
  for (AllocationSource& source : sources) source = {};
  traceCount = 0;
  tracesMissed = 0;
  busy.clear(std::memory_order_release);
}

/// Allocations seen while watching: made by this program itself, and made inside shared libraries.
inline long long OwnAllocations() { return allocation_watch::sources[0].count; }
inline long long LibraryAllocations() {
  long long n = 0;
  for (int i = 1; i < allocation_watch::kSources; ++i) n += allocation_watch::sources[i].count;
  return n;
}
/// The libraries that allocated while watched, with their counts ("libLLVM-15.so.1 12"), or "none".
inline std::string LibraryAllocationSources() {
  std::string text;
  for (int i = 1; i < allocation_watch::kSources; ++i) {
    const AllocationSource& source = allocation_watch::sources[i];
    if (source.count == 0) continue;
    const char* name = source.file ? std::strrchr(source.file, '/') : nullptr;
    name = name ? name + 1 : (source.file ? source.file : "?");
    text += (text.empty() ? "" : ", ") + std::string(name) + " " + std::to_string(source.count);
  }
  return text.empty() ? "none" : text;
}

/// Prints each kept call stack, the program's frames resolved to functions and lines by addr2line.
inline void PrintAllocationTraces(std::FILE* out) {
  using namespace allocation_watch;
  std::fprintf(out, "%d allocation stacks kept (%lld more not kept)\n", traceCount, tracesMissed);
  for (int t = 0; t < traceCount; ++t) {
    std::fprintf(out, "allocation %d:\n", t + 1);
    for (int i = 1; i < traceDepths[t]; ++i) {
      Dl_info info{};
      if (!dladdr(traces[t][i], &info) || !info.dli_fname) {
        std::fprintf(out, "  %p\n", traces[t][i]);
        continue;
      }
      // One byte back: the return address may already be the next line's.
      const auto offset = reinterpret_cast<char*>(traces[t][i]) - static_cast<char*>(info.dli_fbase) - 1;
      char command[1024];
      std::snprintf(command, sizeof command, "addr2line -Cfpi -e '%s' 0x%lx 2>/dev/null", info.dli_fname,
                    static_cast<unsigned long>(offset));
      std::string where;
      if (std::FILE* pipe = popen(command, "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe)) where += line;
        pclose(pipe);
      }
      if (where.empty() || where.find("??") == 0)
        where = std::string(info.dli_sname ? info.dli_sname : "?") + "\n";
      std::fprintf(out, "  %s: %s", info.dli_fname, where.c_str());
    }
  }
}

// The replaced operators pair malloc with free; GCC cannot see that and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Inlined into both operators, so the watched stack is the caller's one frame up from either.
[[gnu::always_inline]] inline void* CountedAllocation(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (watchingAllocations.load(std::memory_order_relaxed)) {
    if (tracingAllocations.load(std::memory_order_relaxed)) AllocationSeen();
    allocation_watch::Watch();
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* operator new(std::size_t size) { return CountedAllocation(size); }
void* operator new[](std::size_t size) { return CountedAllocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
