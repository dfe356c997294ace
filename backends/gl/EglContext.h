#pragma once

#include <memory>
#include <string>

namespace backends {

// An OpenGL ES context with no window, display or X server: EGL on Mesa's surfaceless platform
// (llvmpipe where there is no GPU). It asks for ES 3 first, for multisampled targets, and takes
// ES 2 otherwise. Current on the calling thread from Create until destroyed.
class EglContext {
public:
    static std::unique_ptr<EglContext> Create(std::string& error);
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    void MakeCurrent();

private:
    EglContext() = default;
    void* _display = nullptr;
    void* _context = nullptr;
};

}  // namespace backends
