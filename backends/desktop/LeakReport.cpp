#include "backends/desktop/LeakReport.h"

#if defined(__SANITIZE_ADDRESS__) && defined(__linux__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace desktop {

void KeepLoadedLibrariesForLeakReport() {
#if defined(__SANITIZE_ADDRESS__) && defined(__linux__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0] != '\0') {
                // The handle is never closed: with RTLD_NODELETE the library stays even once its
                // loader closes it.
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
#endif
}

}  // namespace desktop
