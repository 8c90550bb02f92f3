// What the server looks at in a request's target before the library splits it: its length, a
// NUL byte and how many query parameters it holds. The library parses every parameter into the
// connection's bounded memory before the handler runs and, when they do not fit, closes the
// connection without an answer; so the parameters are counted first, from the raw target.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Query parameters one request may carry: more sensors than a plot shows, far fewer than would
// fill a connection's memory.
inline constexpr std::size_t kQueryParameterBound = 128;

struct TargetCheck {
    unsigned status = 0; // 0: fine; else the HTTP status of the refusal
    std::string why;
};

// The parameters of the target's query ("a=1&&b" is two: empty ones are skipped as the
// library does).
std::size_t QueryParameterCount(std::string_view target);

// Refuses a target longer than `byteBound` (414), one holding an encoded NUL ("%00": it would cut
// the path or a value where the library decodes it; 400), and one with more than
// kQueryParameterBound parameters (414).
TargetCheck CheckRequestTarget(std::string_view target, std::size_t byteBound);
