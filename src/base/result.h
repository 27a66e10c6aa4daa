// Failures travel as values: an Error holds the full text that a caller prints,
// and a Result<T> holds either a value or an Error.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace imgb64 {

// The cause of a failure to allocate memory, behind the context of the step
// that met it.
inline constexpr std::string_view kOutOfMemory = "out of memory";

class Error {
 public:
  explicit Error(std::string text) : text_(std::move(text)) {}

  // The failure to allocate memory: kOutOfMemory, marked as a shortage.
  static Error outOfMemory() { return Error(std::string(kOutOfMemory)).causedByShortage(); }

  const std::string& text() const { return text_; }

  // Whether the cause was memory that could not be had, whatever the text
  // says of it: the step may succeed once less memory is held elsewhere.
  bool memoryShortage() const { return memoryShortage_; }

  // This error, marked as caused by memory that could not be had.
  Error causedByShortage() const {
    Error marked = *this;
    marked.memoryShortage_ = true;
    return marked;
  }

  // Puts a context such as "error al abrir archivo" in front of this error's
  // text, separated by a colon and a blank; the mark of a shortage stays.
  Error wrap(std::string_view context) const {
    std::string out;
    out.reserve(context.size() + 2 + text_.size());
    out.append(context).append(": ").append(text_);
    Error wrapped(std::move(out));
    wrapped.memoryShortage_ = memoryShortage_;
    return wrapped;
  }

 private:
  std::string text_;
  bool memoryShortage_ = false;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}      // NOLINT: implicit by design
  Result(Error error) : state_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

// The result of an operation that yields nothing but may fail.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error)), failed_(true) {}  // NOLINT: implicit by design

  static Status success() { return Status(); }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }

 private:
  Error error_{std::string()};
  bool failed_ = false;
};

}  // namespace imgb64
