// Sanitizer builds only. LeakSanitizer looks for leaks at exit, after Mesa has unloaded its
// driver: what the driver still holds then shows as leaked from an unknown module, which no
// suppression can name. Loaded once more here and never unloaded, the driver keeps its memory
// reachable, and whatever it does leak is named and matched by tests/lsan-gl-driver.supp.
#include <dlfcn.h>

#include <initializer_list>

namespace {

[[gnu::constructor]] void KeepGlDriverMapped() {
  for (const char* library : {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(library, RTLD_LAZY | RTLD_NODELETE);
}

}  // namespace
