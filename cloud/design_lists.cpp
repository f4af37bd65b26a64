// The design lists of a cloud link and what each caller was told of
// (cloud/design_lists.h). The notes live in the link; each thread keeps,
// in a thread-local record, which links hold notes of it, so that its end
// takes them out again. Nothing here logs: the link says what a result
// means.
#include "cloud/design_lists.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "engine/logging.h"

namespace {
// A serial number of the calling thread, never given to another thread
// (thread ids are reused once a thread has ended).
uint64_t threadSerial() noexcept {
  static std::atomic<uint64_t> next{1};
  thread_local const uint64_t serial = next++;
  return serial;
}
}  // namespace

// The links that hold notes of the calling thread; its end takes them out.
struct ThreadNotes {
  uint64_t thread = threadSerial();
  std::vector<std::weak_ptr<DesignLists>> links;

  ~ThreadNotes() {
    for (const auto& weak : links)
      if (const std::shared_ptr<DesignLists> link = weak.lock()) link->forgetThread(thread);
  }
  // Whether `link` is listed; the links that have ended are let go meanwhile.
  bool lists(const DesignLists* link) {
    links.erase(std::remove_if(links.begin(), links.end(), [](const auto& w) { return w.expired(); }), links.end());
    return std::any_of(links.begin(), links.end(), [link](const auto& w) { return w.lock().get() == link; });
  }

  static ThreadNotes& mine() {
    thread_local ThreadNotes notes;
    return notes;
  }
};

DesignLists::Caller DesignLists::caller() noexcept { return {threadSerial(), receiverCallDepth()}; }

// A list let go may free a large array: that happens after the lock is
// released (engine/locks.h: a leaf lock is held for a few loads and stores).

bool DesignLists::store(const List& list, const std::atomic<uint64_t>& login) {
  List replaced;
  std::lock_guard<LeafMutex> lock(mutex_);
  if (login.load() != list.login) return false;
  replaced = std::exchange(held_, list);
  return true;
}

DesignLists::List DesignLists::held(uint64_t login) {
  std::lock_guard<LeafMutex> lock(mutex_);
  // A list outlives its login only until the next fetch or drop; until then
  // it is no list of the login that holds the link now.
  if (held_.login != login) return List{nullptr, -1, login};
  return held_;
}

void DesignLists::note(const List& list) {
  const Caller me = caller();
  {
    List replaced;
    std::lock_guard<LeafMutex> lock(mutex_);
    auto it = notes_.find(me);
    // Replacing a note allocates nothing, so a thread that is listed here
    // already is never left with the note before.
    if (it != notes_.end()) {
      replaced = std::exchange(it->second, list);
      return;
    }
  }
  // The thread's first note here: listed first, so that a note never
  // outlives its thread. A listing that fails leaves no note at all.
  ThreadNotes& thread = ThreadNotes::mine();
  if (!thread.lists(this)) thread.links.push_back(weak_from_this());
  std::lock_guard<LeafMutex> lock(mutex_);
  notes_[me] = list;
}

void DesignLists::forgetCaller() noexcept {
  const Caller me = caller();
  decltype(notes_)::node_type forgotten;
  std::lock_guard<LeafMutex> lock(mutex_);
  forgotten = notes_.extract(me);
}

DesignLists::Copied DesignLists::copy(DesignInfo_t* out, uint64_t login) {
  std::lock_guard<LeafMutex> lock(mutex_);
  auto it = notes_.find(caller());
  if (it == notes_.end()) return Copied::NotAsked;
  const List& list = it->second;
  if (list.login != login) return Copied::LoginEnded;
  // The count this caller was given sizes its array: exactly that many
  // records of exactly that list, whatever other callers fetched since.
  if (!out || !list.records || list.count <= 0) return Copied::Empty;
  std::memcpy(out, list.records->data(), sizeof(DesignInfo_t) * static_cast<size_t>(list.count));
  return Copied::Records;
}

void DesignLists::dropEnded(uint64_t login) {
  List held;
  std::vector<std::shared_ptr<const std::vector<DesignInfo_t>>> released;
  size_t ended = 0;
  {
    std::lock_guard<LeafMutex> lock(mutex_);
    for (const auto& note : notes_) ended += note.second.login != login && note.second.records;
  }
  try {
    released.reserve(ended);  // what does not fit (notes made meanwhile) is let go under the lock
  } catch (const std::bad_alloc&) {
  }
  std::lock_guard<LeafMutex> lock(mutex_);
  if (held_.login != login) held = std::exchange(held_, List{});
  // A caller told of a list of an ended login keeps only that fact.
  for (auto& note : notes_) {
    List& list = note.second;
    if (list.login == login || !list.records) continue;
    if (released.size() < released.capacity())
      released.push_back(std::move(list.records));
    else
      list.records.reset();
  }
}

void DesignLists::forgetThread(uint64_t thread) noexcept {
  std::map<Caller, List> gone;  // filled with the thread's nodes, allocating nothing
  std::lock_guard<LeafMutex> lock(mutex_);
  auto it = notes_.lower_bound({thread, std::numeric_limits<int>::min()});
  while (it != notes_.end() && it->first.first == thread) gone.insert(notes_.extract(it++));
}
