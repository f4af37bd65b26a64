// The JSON library's own DOM parser builds whatever the text asks for. This
// builder does the same through the library's event interface, counting as
// it goes: it says no to the first array or object too deep, the first value
// too many and the first allocation that would take the tree past its
// budget, and the parser stops there.
#include "files/bounded_json.h"

#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "engine/logging.h"

using nlohmann::json;

namespace {

// Estimated bytes, as glibc's allocator hands them out on x86-64.
constexpr size_t kArraySlotBytes = 32;   // a 16-byte value in a vector kept at up to twice its size
constexpr size_t kRootBytes = 16;
constexpr size_t kContainerBytes = 64;   // the vector or map itself
constexpr size_t kMemberBytes = 96;      // a map node: links, key, value
constexpr size_t kStringBytes = 48;      // the string object a value points to

// A text longer than the short-string buffer takes its own allocation.
size_t heapBytes(size_t length) { return length > 15 ? length + 17 : 0; }

enum class Problem { None, NotJson, TooDeep, TooMany, TooLarge };

class BoundedBuilder final : public json::json_sax_t {
 public:
  BoundedBuilder(const JsonBounds& bounds, size_t budget) : bounds_(bounds), budget_(budget) {}

  bool null() override { return put(json(nullptr), 0); }
  bool boolean(bool v) override { return put(json(v), 0); }
  bool number_integer(number_integer_t v) override { return put(json(v), 0); }
  bool number_unsigned(number_unsigned_t v) override { return put(json(v), 0); }
  bool number_float(number_float_t v, const string_t&) override { return put(json(v), 0); }
  bool string(string_t& v) override {
    const size_t bytes = kStringBytes + heapBytes(v.size());
    return put(json(std::move(v)), bytes);
  }
  // JSON text holds no binary values; the parser never reports one.
  bool binary(binary_t&) override { return refuse(Problem::NotJson); }

  bool start_object(std::size_t) override { return open(json::object()); }
  bool key(string_t& k) override {
    if (!charge(kMemberBytes + heapBytes(k.size()))) return false;
    slot_ = &(*open_.back())[k];
    return true;
  }
  bool end_object() override {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_array() override {
    open_.pop_back();
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    errorAt_ = position;
    return refuse(Problem::NotJson);
  }

  json& root() { return root_; }
  Problem problem() const { return problem_; }
  size_t errorAt() const { return errorAt_; }

 private:
  bool refuse(Problem p) {
    if (problem_ == Problem::None) problem_ = p;
    return false;
  }

  bool charge(size_t bytes) {
    if (bytes > budget_ - used_) return refuse(Problem::TooLarge);
    used_ += bytes;
    return true;
  }

  // Places a value where the text puts it: the root, the next element of the
  // innermost array, or the member whose key came last.
  bool put(json&& value, size_t ownBytes) {
    if (++values_ > bounds_.maxValues) return refuse(Problem::TooMany);
    const size_t placeBytes = open_.empty() ? kRootBytes : open_.back()->is_array() ? kArraySlotBytes : 0;
    if (!charge(ownBytes + placeBytes)) return false;
    if (open_.empty()) {
      root_ = std::move(value);
      last_ = &root_;
    } else if (open_.back()->is_array()) {
      open_.back()->push_back(std::move(value));
      last_ = &open_.back()->back();
    } else {
      *slot_ = std::move(value);
      last_ = slot_;
    }
    return true;
  }

  bool open(json&& container) {
    if (open_.size() >= static_cast<size_t>(bounds_.maxDepth)) return refuse(Problem::TooDeep);
    if (!put(std::move(container), kContainerBytes)) return false;
    open_.push_back(last_);
    return true;
  }

  const JsonBounds bounds_;
  const size_t budget_;
  size_t used_ = 0;
  size_t values_ = 0;
  json root_;
  std::vector<json*> open_;  // at most maxDepth
  json* slot_ = nullptr;
  json* last_ = nullptr;
  Problem problem_ = Problem::None;
  size_t errorAt_ = 0;
};

size_t budgetFor(size_t textBytes) {
  constexpr size_t kMax = std::numeric_limits<size_t>::max();
  if (textBytes > (kMax - kJsonTreeBytesFloor) / kJsonTreeBytesPerTextByte) return kMax;
  return textBytes * kJsonTreeBytesPerTextByte + kJsonTreeBytesFloor;
}

}  // namespace

bool ParseBoundedJson(const char* text, size_t size, const JsonBounds& bounds, const char* what, json* out,
                      bool firstValueOnly) {
  *out = json();
  if (!text) text = "";
  const size_t budget = budgetFor(size);
  try {
    BoundedBuilder builder(bounds, budget);
    const bool parsed =
        json::sax_parse(text, text + size, &builder, json::input_format_t::json, !firstValueOnly, false);
    if (parsed && builder.problem() == Problem::None) {
      *out = std::move(builder.root());
      return true;
    }
    switch (builder.problem()) {
      case Problem::TooDeep:
        Logme("%s: arrays and objects nested deeper than %d levels; not read", what, bounds.maxDepth);
        break;
      case Problem::TooMany:
        Logme("%s: more than %zu values; not read", what, bounds.maxValues);
        break;
      case Problem::TooLarge:
        Logme("%s: would take more than %zu bytes of memory for %zu bytes of text; not read", what, budget, size);
        break;
      default:
        Logme("%s: not JSON (syntax error at byte %zu)", what, builder.errorAt());
        break;
    }
  } catch (const std::bad_alloc&) {
    Logme("%s: no memory to read it", what);
  } catch (const std::exception&) {
    // Only allocation limits (a length error) are left to throw here.
    Logme("%s: no memory to read it", what);
  }
  *out = json();
  return false;
}
