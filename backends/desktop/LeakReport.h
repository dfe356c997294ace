#pragma once

namespace desktop {

// In sanitizer builds: keeps every shared library loaded so far mapped until the process ends.
// System libraries (the GL driver, say) unloaded before exit leave their leaks in the leak report
// without a name, and only a named library can be matched by a suppression. Elsewhere: nothing.
void KeepLoadedLibrariesForLeakReport();

}  // namespace desktop
