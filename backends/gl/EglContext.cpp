/*
 * Builds an OpenGL ES context that draws without any surface. Create gets the shared display,
 * checks that contexts may be current without a surface, then picks a configuration and tries
 * context versions in turn; the first step that fails writes its reason to the error string. The
 * display outlives each context: the destructor gives up only the context.
 */
#include "backends/gl/EglContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "backends/gl/Extensions.h"

namespace backends {

namespace {

// eglGetError reports on the latest EGL call of this thread and resets the code, so this must run
// before any other EGL call. A failed allocation, for example, ends in "(EGL error 0x3003)".
std::string EglError(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

// One display for the process: it is initialised once and every context shares it.
EGLDisplay SurfacelessDisplay(std::string& error) {
    // Set only after eglInitialize succeeds, so a failed attempt is not remembered and the next
    // Create tries again from the start.
    static EGLDisplay display = EGL_NO_DISPLAY;
    if (display != EGL_NO_DISPLAY) {
        return display;
    }
    // Asking with EGL_NO_DISPLAY lists the client extensions, which are known before any display
    // exists. An EGL without such a list returns null, which ListsExtension takes as naming
    // nothing.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!ListsExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        error =
            "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless); install libegl-mesa0 "
            "and libgl1-mesa-dri";
        return EGL_NO_DISPLAY;
    }
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = "EGL lacks eglGetPlatformDisplayEXT";
        return EGL_NO_DISPLAY;
    }
    EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
        error = EglError("starting EGL on the surfaceless platform");
        return EGL_NO_DISPLAY;
    }
    display = d;
    return display;
}

}  // namespace

std::unique_ptr<EglContext> EglContext::Create(std::string& error) {
    EGLDisplay display = SurfacelessDisplay(error);
    if (display == EGL_NO_DISPLAY) {
        return nullptr;
    }
    if (!ListsExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
        error = "EGL cannot make a context current without a surface (EGL_KHR_surfaceless_context)";
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        error = EglError("choosing OpenGL ES");
        return nullptr;
    }
    // The surfaceless platform has no window configurations; pbuffer ones serve any target.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed and still match nothing, hence the separate test of the count.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) {
        error = EglError("finding an OpenGL ES configuration");
        return nullptr;
    }
    EGLContext context = EGL_NO_CONTEXT;
    // If both versions are refused, the error reported below is that of the ES 2 attempt, the last
    // one made.
    for (const EGLint version : {3, 2}) {
        const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, version, EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
        if (context != EGL_NO_CONTEXT) {
            break;
        }
    }
    if (context == EGL_NO_CONTEXT) {
        error = EglError("creating an OpenGL ES context");
        return nullptr;
    }
    // The object takes the context before it is made current, so the early return below destroys
    // the context through the destructor.
    std::unique_ptr<EglContext> result(new EglContext());
    result->_display = display;
    result->_context = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        error = EglError("making the OpenGL ES context current");
        return nullptr;
    }
    return result;
}

EglContext::~EglContext() {
    if (_context) {
        // EGL puts off destroying a context while it is current on a thread, so it is released
        // first. Another context that is current here stays so.
        if (eglGetCurrentContext() == _context) {
            eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        eglDestroyContext(_display, _context);
    }
}

void EglContext::MakeCurrent() {
    // Skips the switch when this context is already current, as eglMakeCurrent flushes and costs
    // time even then.
    if (eglGetCurrentContext() != _context) {
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context);
    }
}

}  // namespace backends
