#pragma once
// Shortest round-trip text of a float or double (what std::to_chars gives without a format) and
// the exact parse back (std::from_chars). The browser build's libc++ (clang 14) has those only for
// integers; there the same text is built from printf and strtod: the shortest digit count that
// reads back to the same value, fixed or scientific, whichever is shorter (fixed on a tie).
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <version>

namespace eng {

#if defined(__cpp_lib_to_chars)
template <class F>
std::to_chars_result FloatToChars(char* first, char* last, F v) {
  return std::to_chars(first, last, v);
}
// The whole of `s` as a number, or false.
inline bool ParseDoubleExact(std::string_view s, double& out) {
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  out = v;
  return true;
}
#else
template <class F>
std::to_chars_result FloatToChars(char* first, char* last, F v) {
  char best[64] = "";
  if (v != v || v - v != v - v) {  // NaN and infinities as to_chars spells them
    std::snprintf(best, sizeof best, "%s", v != v ? "nan" : (v < 0 ? "-inf" : "inf"));
  } else {
    const int maxDigits = sizeof(F) == 4 ? 9 : 17;
    char sci[64] = "", fixed[64] = "";
    for (int p = 1; p <= maxDigits; ++p) {
      std::snprintf(sci, sizeof sci, "%.*e", p - 1, static_cast<double>(v));
      if (static_cast<F>(std::strtod(sci, nullptr)) == v) break;
    }
    for (int k = 0; k <= 60; ++k) {
      std::snprintf(fixed, sizeof fixed, "%.*f", k, static_cast<double>(v));
      if (static_cast<F>(std::strtod(fixed, nullptr)) == v) break;
    }
    // "%e" writes "1.50000e+00" only with trailing digits asked for; the loop asked for none extra.
    std::snprintf(best, sizeof best, "%s", std::strlen(fixed) <= std::strlen(sci) ? fixed : sci);
  }
  const size_t n = std::strlen(best);
  if (static_cast<size_t>(last - first) < n) return {last, std::errc::value_too_large};
  std::memcpy(first, best, n);
  return {first + n, std::errc()};
}
inline bool ParseDoubleExact(std::string_view s, double& out) {
  // from_chars takes no leading '+' or white space; strtod would.
  if (s.empty() || s.front() == '+' || s.front() == ' ' || s.front() == '\t' || s.size() > 200) return false;
  const std::string z(s);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(z.c_str(), &end);
  if (end != z.c_str() + z.size() || errno == ERANGE) return false;
  out = v;
  return true;
}
#endif

}  // namespace eng
