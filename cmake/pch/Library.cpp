// Compiled only to make a shared precompiled header for the libraries.
namespace {
[[maybe_unused]] constexpr int kNothing = 0;
}
