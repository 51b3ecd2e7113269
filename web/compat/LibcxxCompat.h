#pragma once
// What the browser build's C++ library (emscripten's libc++ 13) lacks from C++20 and the game
// uses: <coroutine> (libc++ 13 has only the experimental one) and the floating-point overloads
// of std::to_chars / std::from_chars. Reached only through include/coroutine and
// include/charconv, which the web build puts first on its include path; the desktop build
// never sees this file.
#include <experimental/coroutine>

namespace std {
// clang 14 lowers co_await through std::experimental when std has no coroutine_traits, so
// naming the experimental types in std keeps one set of types for the compiler and the code.
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std

#ifdef GLOOPOLIS_COMPAT_CHARCONV
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace std {
namespace gloopolis_compat {

// printf's %.*e / %.*f are correctly rounded; the shortest form is the fewest digits that
// read back to the same value, as the standard's shortest form is.
template <typename T>
inline bool ReadsBack(const char* text, T value) {
    if constexpr (sizeof(T) == sizeof(float)) return std::strtof(text, nullptr) == value;
    else return std::strtod(text, nullptr) == value;
}

template <typename T>
to_chars_result Write(char* first, char* last, const char* text, int n) {
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    std::memcpy(first, text, static_cast<size_t>(n));
    return {first + n, errc{}};
}

// C's exponent has at least two digits (1e+05); C++'s too, so nothing to adjust.
template <typename T>
to_chars_result ToChars(char* first, char* last, T value, chars_format fmt, int precision, bool shortest) {
    char buffer[512];
    const double v = static_cast<double>(value);
    const char conv = fmt == chars_format::scientific ? 'e' : fmt == chars_format::fixed ? 'f' : 'g';
    // The printf format for this notation with the precision as an argument: "%.*e", "%.*f" or "%.*g".
    char format[8] = {'%', '.', '*', conv, 0};
    int n = 0;
    if (!shortest) {
        n = std::snprintf(buffer, sizeof buffer, format, precision, v);
        return Write<T>(first, last, buffer, n);
    }
    const int maxDigits = sizeof(T) == sizeof(float) ? 9 : 17;
    if (fmt == chars_format::scientific || fmt == chars_format::general) {
        for (int p = 0; p < maxDigits; ++p) {
            n = std::snprintf(buffer, sizeof buffer, "%.*e", p, v);
            if (ReadsBack(buffer, value)) break;
        }
        if (fmt == chars_format::general) {
            // Plain digits while the exponent is small (as the shortest general form does).
            const char* e = std::strchr(buffer, 'e');
            const int exponent = e ? std::atoi(e + 1) : 0;
            if (exponent >= -4 && exponent < 17) {
                for (int p = 0; p < 40; ++p) {
                    char plain[512];
                    const int m = std::snprintf(plain, sizeof plain, "%.*f", p, v);
                    if (ReadsBack(plain, value)) {
                        if (m <= n) return Write<T>(first, last, plain, m);
                        break;
                    }
                }
            }
        }
        return Write<T>(first, last, buffer, n);
    }
    for (int p = 0; p < 400; ++p) {
        n = std::snprintf(buffer, sizeof buffer, "%.*f", p, v);
        if (ReadsBack(buffer, value)) break;
    }
    return Write<T>(first, last, buffer, n);
}

template <typename T>
from_chars_result FromChars(const char* first, const char* last, T& value) {
    // strtod wants a terminated text and accepts more than from_chars does (leading spaces,
    // '+', hexadecimal): refuse those first.
    if (first == last || *first == ' ' || *first == '+' || *first == '\t' || *first == '\n')
        return {first, errc::invalid_argument};
    std::string text(first, last);
    if (text.find_first_of("xX") != std::string::npos) text = text.substr(0, text.find_first_of("xX"));
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, errc::result_out_of_range};
    value = static_cast<T>(parsed);
    return {stop, errc{}};
}

}  // namespace gloopolis_compat

inline to_chars_result to_chars(char* first, char* last, double value) {
    return gloopolis_compat::ToChars(first, last, value, chars_format::general, 0, true);
}
inline to_chars_result to_chars(char* first, char* last, float value) {
    return gloopolis_compat::ToChars(first, last, value, chars_format::general, 0, true);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt) {
    return gloopolis_compat::ToChars(first, last, value, fmt, 0, true);
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format fmt) {
    return gloopolis_compat::ToChars(first, last, value, fmt, 0, true);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt, int precision) {
    return gloopolis_compat::ToChars(first, last, value, fmt, precision, false);
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format fmt, int precision) {
    return gloopolis_compat::ToChars(first, last, value, fmt, precision, false);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    return gloopolis_compat::FromChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
    return gloopolis_compat::FromChars(first, last, value);
}

}  // namespace std
#endif
