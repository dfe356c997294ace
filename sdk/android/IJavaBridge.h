#pragma once

#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace sdk::android {

// A reference to a Java object or class held by the bridge; Id 0 is Java's null.
struct JavaRef {
    std::uint64_t Id = 0;

    bool IsNull() const { return Id == 0; }
    explicit operator bool() const { return Id != 0; }
    friend auto operator<=>(const JavaRef&, const JavaRef&) = default;
};

// A boxed argument or result. Arguments the game sends are int, string and object references; the
// other kinds exist for typed results.
using JavaValue = std::variant<std::monostate, bool, int, long long, float, double, std::string, JavaRef>;

enum class JavaType { Void, Bool, Int, Long, Float, Double, String, Object };

// A Java exception that crossed the bridge (ClassNotFoundException, a failure inside the plugin...).
class JavaException : public std::runtime_error {
public:
    JavaException(std::string javaClass, const std::string& message)
        : std::runtime_error(javaClass + ": " + message), _javaClass(std::move(javaClass)) {}
    // The Java exception's class, e.g. "java.lang.NoSuchMethodError".
    const std::string& JavaClass() const { return _javaClass; }

private:
    std::string _javaClass;
};

template <class T>
constexpr JavaType JavaTypeOf() {
    if constexpr (std::is_same_v<T, bool>) {
        return JavaType::Bool;
    } else if constexpr (std::is_same_v<T, int>) {
        return JavaType::Int;
    } else if constexpr (std::is_same_v<T, long long>) {
        return JavaType::Long;
    } else if constexpr (std::is_same_v<T, float>) {
        return JavaType::Float;
    } else if constexpr (std::is_same_v<T, double>) {
        return JavaType::Double;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return JavaType::String;
    } else {
        static_assert(std::is_same_v<T, JavaRef>, "not a type the Java bridge can return");
        return JavaType::Object;
    }
}

// A message a plugin sends the game after its call has returned, as a device's plugins do through
// the engine's messages to a named object (the mail plugin's "OnMailFinished" with "sent" or
// "failed").
struct PluginMessage {
    std::string Receiver;
    std::string Method;
    std::string Value;
};

// The engine's bridge to Java on Android. Every call is synchronous on the calling thread and
// throws JavaException when the Java side throws. References returned by NewObject, FindClass and
// GetStaticObjectField belong to the caller until Release.
class IJavaBridge {
public:
    virtual ~IJavaBridge() = default;

    virtual JavaRef NewObject(std::string_view className, const std::vector<JavaValue>& args) = 0;
    // `result` is the declared return type; Void gives an empty value.
    virtual JavaValue CallMethod(JavaRef object, std::string_view method, const std::vector<JavaValue>& args,
                                 JavaType result) = 0;
    virtual JavaRef FindClass(std::string_view className) = 0;
    virtual JavaValue CallStaticMethod(JavaRef javaClass, std::string_view method,
                                       const std::vector<JavaValue>& args, JavaType result) = 0;
    virtual JavaRef GetStaticObjectField(JavaRef javaClass, std::string_view field) = 0;
    // Releasing null does nothing. Never throws: it runs from destructors.
    virtual void Release(JavaRef ref) noexcept = 0;

    // Whether the plugins' messages reach the game through TakeMessages; without them the game
    // takes a call that returned as done.
    virtual bool DeliversPluginMessages() const { return false; }
    // The plugin messages that arrived since the last call, oldest first. Never waits.
    virtual std::vector<PluginMessage> TakeMessages() { return {}; }

    void Call(JavaRef object, std::string_view method, const std::vector<JavaValue>& args = {}) {
        CallMethod(object, method, args, JavaType::Void);
    }
    void CallStatic(JavaRef javaClass, std::string_view method, const std::vector<JavaValue>& args = {}) {
        CallStaticMethod(javaClass, method, args, JavaType::Void);
    }
    template <class T>
    T CallStatic(JavaRef javaClass, std::string_view method, const std::vector<JavaValue>& args = {}) {
        JavaValue value = CallStaticMethod(javaClass, method, args, JavaTypeOf<T>());
        if (T* typed = std::get_if<T>(&value)) {
            return std::move(*typed);
        }
        throw JavaException("java.lang.ClassCastException",
                            "static " + std::string(method) + " returned another type than asked for");
    }
};

// A class reference released when the scope ends, whether or not the calls on it threw.
class JavaClassScope {
public:
    JavaClassScope(IJavaBridge& bridge, std::string_view className)
        : _bridge(bridge), _ref(bridge.FindClass(className)) {}
    ~JavaClassScope() { _bridge.Release(_ref); }
    JavaClassScope(const JavaClassScope&) = delete;
    JavaClassScope& operator=(const JavaClassScope&) = delete;

    JavaRef Ref() const { return _ref; }

private:
    IJavaBridge& _bridge;
    JavaRef _ref;
};

}  // namespace sdk::android
